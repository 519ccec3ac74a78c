/*
 * Turns named calls from pages into operations on the windows that Windows keeps. add_window_calls
 * registers one closure per row of the CALLS table, and each closure leads to answer_window_call,
 * which finds the row, checks that the arguments are an object, settles the label the call acts on
 * and runs the row's handler. Argument readers report a bad value by throwing ArgumentError, which
 * is caught around the handler and becomes an error reply. Handlers keep no state of their own:
 * what lasts between calls, such as a kept view, lives in the Window entry.
 */
#include "host/window_calls.h"

#include "command_interface/command.h"
#include "command_interface/reply.h"
#include "host/bridge.h"
#include "host/pointer_drag.h"
#include "host/windows.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

namespace lumvexa::host {

namespace {

constexpr std::string_view CREATE_CALL = "window:create";

// Rounds to the nearest whole pixel, halves away from zero: 20.4 gives 20, 300.6 gives 301 and
// -2.5 gives -3.
int logical(Args const& args, std::string_view key)
{
    return static_cast<int>(std::lround(args.required<double>(key)));
}

// An absent key stays nullopt instead of becoming 0, so callers can tell "not given" from a real
// zero.
std::optional<int> optional_logical(Args const& args, std::string_view key)
{
    auto const value = args.optional<double>(key);
    return value ? std::optional(static_cast<int>(std::lround(*value))) : std::nullopt;
}

Json rect_json(GdkRectangle const& rect)
{
    return { { "x", rect.x }, { "y", rect.y }, { "width", rect.width }, { "height", rect.height } };
}

Json monitor_json(std::optional<MonitorInfo> const& monitor)
{
    if (!monitor)
        return nullptr;
    Json answer = rect_json(monitor->geometry);
    answer["scaleFactor"] = monitor->scale_factor;
    answer["workArea"] = rect_json(monitor->work_area);
    return answer;
}

// One call: its arguments, the label of the window it acts on (the caller's by default) and the
// caller's.
struct Call {
    // The references are borrowed from answer_window_call's arguments and locals, so a handler
    // must not keep a Call beyond its own run.
    Args const& args;
    Windows& windows;
    std::string label;
    std::string const& caller;
};

using Handler = Result<Json> (*)(Call&);

// A call on one existing window.
template<auto operation>
Result<Json> on_window(Call& call)
{
    // The lookup comes before the operation reads its arguments: a call with both an unknown label
    // and a bad "x" reports the missing window.
    auto* window = call.windows.find(call.label);
    if (!window)
        return error("No window labelled " + call.label);
    // The lambdas read their arguments before the Windows function runs, so an ArgumentError
    // thrown here leaves the window unchanged.
    operation(*window, call.args);
    return Json(nullptr);
}

Result<Json> create(Call& call)
{
    // The label comes from the spec, not from call.label, which would fall back to the caller's
    // when none is given.
    auto spec = parse_window_spec(call.args.object());
    if (!spec)
        return spec.release_error();
    // Windows::open returns the existing window for a taken label and ignores the spec, so the
    // refusal has to happen here.
    if (call.windows.find(spec->label))
        return error("A window labelled " + spec->label + " already exists");
    call.windows.open(*spec);
    return Json(nullptr);
}

Result<Json> find(Call& call)
{
    auto* window = call.windows.find(call.label);
    if (!window)
        return Json(nullptr);
    return Json { { "label", window->label }, { "visible", Windows::is_visible(*window) } };
}

Result<Json> close(Call& call)
{
    // request_close returns silently for an unknown label; this check is what produces the error.
    // The answer is null even when the close rule keeps the window open.
    if (!call.windows.find(call.label))
        return error("No window labelled " + call.label);
    call.windows.request_close(call.label);
    return Json(nullptr);
}

Result<Json> destroy(Call& call)
{
    if (!call.windows.find(call.label))
        return error("No window labelled " + call.label);
    // Bypasses the close rule. The label passed is the call's own copy, which survives the erasing
    // of the window's entry.
    call.windows.destroy(call.label);
    return Json(nullptr);
}

Result<Json> start_dragging(Call& call)
{
    auto* window = call.windows.find(call.label);
    if (!window)
        return error("No window labelled " + call.label);
    // The two-argument overload is found through the namespace of its arguments, as the function
    // being defined hides that name in ordinary lookup.
    if (!start_dragging(call.windows, *window))
        return error(std::string(BUTTON_NOT_HELD));
    return Json(nullptr);
}

Result<Json> monitor(Call& call)
{
    return monitor_json(Windows::monitor_of(call.windows.find(call.label)));
}

Result<Json> primary_monitor(Call&)
{
    return monitor_json(Windows::monitor_of(nullptr));
}

Result<Json> keep_view(Call& call)
{
    // Looks up the caller and ignores any "label", so a page can keep a view only for its own
    // window.
    auto* window = call.windows.find(call.caller);
    if (!window)
        return error("No window labelled " + call.caller);
    auto const view = call.args.required<Json>("view");
    if (!view.is_object())
        call.args.fail("view", invalid_type_message(view, "a map"));
    auto text = view.dump();
    // Counts bytes of the serialized text, so exactly 65536 bytes still pass. Storing comes after
    // both checks, which leaves the former view in place when one is refused.
    if (text.size() > KEPT_VIEW_LIMIT)
        return error("The view is larger than " + std::to_string(KEPT_VIEW_LIMIT / 1024) + " KiB");
    window->kept_view = std::move(text);
    return Json(nullptr);
}

Result<Json> take_view(Call& call)
{
    auto* window = call.windows.find(call.caller);
    // The exchange clears the flag on the first call, even when nothing was kept. The text itself
    // stays, ready for a later loss of the web process.
    if (!window || !std::exchange(window->view_to_hand_back, false) || window->kept_view.empty())
        return Json(nullptr);
    return Json::parse(window->kept_view);
}

struct Entry {
    std::string_view name;
    Handler handler;
};

// The Handler type picks the right overload of each name, and every lambda gives on_window a
// separate instance. A new call needs only a row here to be both registered and answered.
constexpr Entry CALLS[] = {
    { CREATE_CALL, create },
    { "window:find", find },
    { "window:close", close },
    { "window:destroy", destroy },
    { "window:show", on_window<[](Window& w, Args const&) { Windows::show(w); }> },
    { "window:show-unfocused", on_window<[](Window& w, Args const&) { Windows::show_unfocused(w); }> },
    { "window:hide", on_window<[](Window& w, Args const&) { Windows::hide(w); }> },
    { "window:focus", on_window<[](Window& w, Args const&) { Windows::focus(w); }> },
    { "window:fullscreen", on_window<[](Window& w, Args const&) { Windows::make_fullscreen(w); }> },
    { "window:start-dragging", start_dragging },
    { "window:set-position", on_window<[](Window& w, Args const& a) { Windows::move(w, logical(a, "x"), logical(a, "y")); }> },
    { "window:set-size", on_window<[](Window& w, Args const& a) { Windows::resize(w, logical(a, "width"), logical(a, "height")); }> },
    { "window:set-max-size", on_window<[](Window& w, Args const& a) {
         auto const width = optional_logical(a, "width");
         auto const height = optional_logical(a, "height");
         // One given side leaves the other at 32767: width 900 alone becomes 900 x 32767. With
         // neither, nullopt lifts the limit.
         Windows::set_max_size(w, width || height ? std::optional(std::pair { width.value_or(G_MAXSHORT), height.value_or(G_MAXSHORT) }) : std::nullopt);
     }> },
    { "window:set-decorations", on_window<[](Window& w, Args const& a) { Windows::set_decorated(w, a.required<bool>("decorations")); }> },
    { "window:set-always-on-top", on_window<[](Window& w, Args const& a) { Windows::set_always_on_top(w, a.required<bool>("alwaysOnTop")); }> },
    { "window:set-visible-on-all-workspaces", on_window<[](Window& w, Args const& a) { Windows::set_on_all_workspaces(w, a.required<bool>("visible")); }> },
    { "window:monitor", monitor },
    { "window:primary-monitor", primary_monitor },
    { "window:keep-view", keep_view },
    { "window:take-view", take_view },
};

} // namespace

Result<WindowSpec> parse_window_spec(Json const& args)
{
    if (!args.is_object())
        return error("invalid args for " + std::string(CREATE_CALL) + ": " + invalid_type_message(args, "a map"));
    Args const decoder(CREATE_CALL, args);
    try {
        WindowSpec spec;
        spec.label = decoder.required<std::string>("label");
        if (spec.label.empty())
            decoder.fail("label", "a window label must not be empty");
        spec.url = decoder.required<std::string>("url");
        // "/?view=fullscreen" becomes "?view=fullscreen". For "/" no other character is found, the
        // search gives npos and the whole string is erased, which addresses the root page.
        spec.url.erase(0, spec.url.find_first_not_of('/'));
        spec.title = decoder.optional<std::string>("title").value_or("Lumvexa");
        spec.x = optional_logical(decoder, "x");
        spec.y = optional_logical(decoder, "y");
        // Absent keeps the default of 800, while 0 or a negative width becomes 1.
        spec.width = std::max(1, optional_logical(decoder, "width").value_or(spec.width));
        spec.height = std::max(1, optional_logical(decoder, "height").value_or(spec.height));
        spec.min_width = optional_logical(decoder, "minWidth");
        spec.min_height = optional_logical(decoder, "minHeight");
        spec.max_width = optional_logical(decoder, "maxWidth");
        spec.max_height = optional_logical(decoder, "maxHeight");
        spec.decorated = decoder.optional<bool>("decorations").value_or(spec.decorated);
        spec.resizable = decoder.optional<bool>("resizable").value_or(spec.resizable);
        spec.focus = decoder.optional<bool>("focus").value_or(spec.focus);
        spec.skip_taskbar = decoder.optional<bool>("skipTaskbar").value_or(spec.skip_taskbar);
        spec.always_on_top = decoder.optional<bool>("alwaysOnTop").value_or(spec.always_on_top);
        spec.visible = decoder.optional<bool>("visible").value_or(spec.visible);
        // X delivers the click that activates a window to the window anyway.
        (void)decoder.optional<bool>("acceptFirstMouse");
        return spec;
    } catch (ArgumentError const& failure) {
        return error(failure.message);
    }
}

// True means the name was known and a reply was sent, be it an error; false leaves `reply` unused.
bool answer_window_call(Windows& windows, std::string_view name, Json const& args, std::string const& caller, Reply& reply)
{
    auto const* entry = std::find_if(std::begin(CALLS), std::end(CALLS), [name](Entry const& call) { return call.name == name; });
    if (entry == std::end(CALLS))
        return false;
    if (!args.is_object()) {
        reply.send(error("invalid args for " + std::string(name) + ": " + invalid_type_message(args, "a map")));
        return true;
    }
    Args const decoder(entry->name, args);
    try {
        // Built inside the try because a "label" that is not a string throws too.
        Call call { decoder, windows, decoder.optional<std::string>("label").value_or(caller), caller };
        reply.send(entry->handler(call));
    } catch (ArgumentError const& failure) {
        reply.send(error(failure.message));
    }
    return true;
}

void add_window_calls(Bridge& bridge, Windows& windows)
{
    for (auto const& entry : CALLS) {
        // The name is a view of a literal in CALLS and stays valid, whereas `windows` is held by
        // reference and must outlive the registered calls. The result can be dropped, since a name
        // from the table is always found.
        bridge.add_host_call(std::string(entry.name), [&windows, name = entry.name](Json const& args, std::string const& caller, Reply& reply) {
            answer_window_call(windows, name, args, caller, reply);
        });
    }
}

} // namespace lumvexa::host
