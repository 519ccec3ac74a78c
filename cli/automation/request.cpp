#include "automation/request.h"

#include "automation/json_text.h"

#include <cmath>

namespace lumvexa::cli {

namespace {

template<typename T>
OrderedJson optional_value(std::optional<T> const& value)
{
    if (!value)
        return nullptr;
    if constexpr (std::is_enum_v<T>)
        return std::string(word(*value));
    else
        return *value;
}

OrderedJson optional_number(std::optional<double> const& value)
{
    return value && std::isfinite(*value) ? OrderedJson(*value) : OrderedJson(nullptr);
}

OrderedJson number(double value)
{
    return std::isfinite(value) ? OrderedJson(value) : OrderedJson(nullptr);
}

OrderedJson text(std::string_view value)
{
    return std::string(value);
}

void add_members(OrderedJson& out, ShowRequest const& r)
{
    out["image"] = optional_value(r.image);
    out["folder"] = optional_value(r.folder);
    out["select"] = optional_value(r.select);
    out["view"] = text(word(r.view));
    out["zoom"] = optional_number(r.zoom);
}

void add_members(OrderedJson& out, CompareRequest const& r)
{
    out["a_path"] = r.a_path;
    out["b_path"] = r.b_path;
    out["mode"] = text(word(r.mode));
    out["fit"] = r.fit;
    out["snapshot"] = r.snapshot;
    out["board"] = r.board;
    out["metrics"] = r.metrics;
}

void add_members(OrderedJson& out, PinRequest const& r)
{
    out["image"] = optional_value(r.image);
    out["clipboard"] = r.clipboard;
    out["current"] = r.current;
    out["source"] = optional_value(r.source);
    out["position"] = text(word(r.position));
    if (r.size) {
        OrderedJson size = OrderedJson::object();
        size["width"] = r.size->width;
        size["height"] = r.size->height;
        out["size"] = std::move(size);
    } else {
        out["size"] = nullptr;
    }
    out["opacity"] = number(r.opacity);
    out["always_on_top"] = r.always_on_top;
}

void add_members(OrderedJson& out, BoardRequest const& r)
{
    out["images"] = r.images;
    out["folder"] = optional_value(r.folder);
    out["limit"] = r.limit;
    out["append"] = r.append;
    out["replace"] = r.replace;
    out["sync_pan"] = optional_value(r.sync_pan);
    out["view"] = text(word(r.view));
    out["snapshot"] = r.snapshot;
}

void add_members(OrderedJson& out, DirCompareRequest const& r)
{
    out["a_dir"] = r.a_dir;
    out["b_dir"] = r.b_dir;
    out["pairing"] = text(word(r.pairing));
    out["start"] = text(word(r.start));
    out["mode"] = text(word(r.mode));
    out["summary"] = r.summary;
    out["snapshot"] = r.snapshot;
    out["limit"] = optional_value(r.limit);
}

void add_members(OrderedJson& out, SnapshotRequest const& r)
{
    out["workspace"] = optional_value(r.workspace);
    out["pin_id"] = optional_value(r.pin_id);
    out["format"] = text(word(r.format));
    out["include_ui"] = r.include_ui;
    out["output"] = optional_value(r.output);
}

void add_members(OrderedJson& out, ClipboardWatchRequest const& r)
{
    out["action"] = text(word(r.action));
    out["shortcut"] = optional_value(r.shortcut);
    out["position"] = optional_value(r.position);
}

} // namespace

Expected<std::string, std::string> request_text(AutomationRequest const& request)
{
    OrderedJson out = OrderedJson::object();
    auto const& options = request.options;
    out["command"] = text(command_word(request));
    out["json"] = options.json;
    out["wait"] = options.wait;
    out["focus"] = options.focus;
    out["output_dir"] = optional_value(options.output_dir);
    out["label"] = optional_value(options.label);
    if (options.ack_path)
        out["ack_path"] = *options.ack_path;
    std::visit([&](auto const& body) { add_members(out, body); }, request.body);
    return write_json(out, Layout::Pretty);
}

} // namespace lumvexa::cli
