#include "commands/automation/automation_request.h"

#include "command_interface/command.h"
#include "core/files.h"
#include "core/json_text.h"
#include "core/strict_json.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <utility>

namespace lumvexa {

namespace {

constexpr size_t MAX_REQUEST_DEPTH = 127;

std::string backquoted(std::string_view key) { return "`" + std::string(key) + "`"; }

Error type_error(Json const& value, std::string_view expected, std::string_view key)
{
    return error(invalid_type_message(value, expected) + " for " + backquoted(key));
}

template<typename E>
std::string expected_variants()
{
    std::string list;
    for (auto const text : EnumTexts<E>::texts)
        list += (list.empty() ? "" : ", ") + backquoted(text);
    return list;
}

// The members of the request object, refusing keys that occurred twice.
class Members {
public:
    Members(Json const& object, std::vector<std::vector<std::string>> const& duplicates)
        : m_object(object)
    {
        for (auto const& path : duplicates) {
            if (path.size() == 1)
                m_duplicated.insert(path[0]);
            else if (path.size() == 2)
                m_nested_duplicates.insert({ path[0], path[1] });
        }
    }

    // The member `key`, nothing when missing.
    Result<Json const*> find(std::string_view key) const
    {
        if (m_duplicated.contains(std::string(key)))
            return error("duplicate field " + backquoted(key));
        auto const it = m_object.find(key);
        return it == m_object.end() ? nullptr : &*it;
    }

    bool has_nested_duplicate(std::string_view key, std::string_view inner) const
    {
        return m_nested_duplicates.contains({ std::string(key), std::string(inner) });
    }

    bool has_any_nested_duplicate(std::string_view key) const
    {
        auto const it = m_nested_duplicates.lower_bound({ std::string(key), std::string() });
        return it != m_nested_duplicates.end() && it->first == key;
    }

    template<typename T>
    Result<T> required(std::string_view key) const
    {
        Json const* value = TRY(find(key));
        if (!value)
            return error("missing field " + backquoted(key));
        return read<T>(*value, key);
    }

    // Missing or null is absent.
    template<typename T>
    Result<std::optional<T>> optional(std::string_view key) const
    {
        Json const* value = TRY(find(key));
        if (!value || value->is_null())
            return std::optional<T> {};
        return std::optional<T> { TRY(read<T>(*value, key)) };
    }

private:
    template<typename T>
    Result<T> read(Json const& value, std::string_view key) const;

    Json const& m_object;
    std::set<std::string> m_duplicated;
    std::set<std::pair<std::string, std::string>> m_nested_duplicates;
};

template<>
Result<std::string> Members::read<std::string>(Json const& value, std::string_view key) const
{
    if (!value.is_string())
        return type_error(value, "a string", key);
    return value.get<std::string>();
}

template<>
Result<bool> Members::read<bool>(Json const& value, std::string_view key) const
{
    if (!value.is_boolean())
        return type_error(value, "a boolean", key);
    return value.get<bool>();
}

// Counts are integers written without fraction or exponent; the reader holds those as integers.
template<>
Result<uint64_t> Members::read<uint64_t>(Json const& value, std::string_view key) const
{
    if (value.is_number_unsigned())
        return value.get<uint64_t>();
    if (value.is_number_integer() && value.get<int64_t>() >= 0)
        return static_cast<uint64_t>(value.get<int64_t>());
    if (value.is_number_integer())
        return error("invalid value: integer `" + std::to_string(value.get<int64_t>()) + "`, expected u64 for " + backquoted(key));
    return type_error(value, "u64", key);
}

template<>
Result<double> Members::read<double>(Json const& value, std::string_view key) const
{
    if (!value.is_number())
        return type_error(value, "f64", key);
    return value.get<double>();
}

template<>
Result<std::vector<std::string>> Members::read<std::vector<std::string>>(Json const& value, std::string_view key) const
{
    if (!value.is_array())
        return type_error(value, "a sequence", key);
    std::vector<std::string> texts;
    texts.reserve(value.size());
    for (auto const& item : value) {
        if (!item.is_string())
            return type_error(item, "a string", key);
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

Result<uint32_t> read_dimension(Json const& value, std::string_view key)
{
    if (value.is_number_unsigned() && value.get<uint64_t>() <= std::numeric_limits<uint32_t>::max())
        return static_cast<uint32_t>(value.get<uint64_t>());
    if (value.is_number_integer() && value.get<int64_t>() >= 0 && value.get<int64_t>() <= std::numeric_limits<uint32_t>::max())
        return static_cast<uint32_t>(value.get<int64_t>());
    if (value.is_number_integer() || value.is_number_unsigned())
        return error("invalid value: integer `" + value.dump() + "`, expected u32 for " + backquoted(key));
    return type_error(value, "u32", key);
}

template<>
Result<WindowSize> Members::read<WindowSize>(Json const& value, std::string_view key) const
{
    if (value.is_array()) {
        if (value.size() != 2)
            return error("invalid length " + std::to_string(value.size()) + ", expected struct WindowSize with 2 elements for " + backquoted(key));
        return WindowSize { TRY(read_dimension(value[0], "width")), TRY(read_dimension(value[1], "height")) };
    }
    if (!value.is_object())
        return type_error(value, "struct WindowSize", key);
    WindowSize size;
    for (auto [name, field] : { std::pair { "width", &size.width }, { "height", &size.height } }) {
        if (has_nested_duplicate(key, name))
            return error("duplicate field " + backquoted(name));
        auto const it = value.find(name);
        if (it == value.end())
            return error("missing field " + backquoted(name));
        *field = TRY(read_dimension(*it, name));
    }
    return size;
}

// An enumeration is its text, or an object whose only member is named by the text and holds null
// or an empty object.
template<typename E>
Result<E> read_enum(Members const& members, Json const& value, std::string_view key)
{
    std::string_view text;
    if (value.is_string()) {
        text = value.get_ref<std::string const&>();
    } else if (value.is_object() && value.size() == 1 && !members.has_any_nested_duplicate(key)) {
        auto const& inner = value.begin().value();
        if (!inner.is_null() && !(inner.is_object() && inner.empty()))
            return type_error(inner, "unit variant", key);
        text = value.begin().key();
    } else {
        return type_error(value, "a variant of " + expected_variants<E>(), key);
    }
    if (auto found = enum_from_text<E>(text))
        return *found;
    return error("unknown variant " + backquoted(text) + ", expected one of " + expected_variants<E>());
}

#define LUMVEXA_ENUM_MEMBER(E)                                                \
    template<>                                                                \
    Result<E> Members::read<E>(Json const& value, std::string_view key) const \
    {                                                                         \
        return read_enum<E>(*this, value, key);                               \
    }
LUMVEXA_ENUM_MEMBER(AutomationView)
LUMVEXA_ENUM_MEMBER(CompareMode)
LUMVEXA_ENUM_MEMBER(PinSource)
LUMVEXA_ENUM_MEMBER(PinPosition)
LUMVEXA_ENUM_MEMBER(DirComparePairing)
LUMVEXA_ENUM_MEMBER(DirCompareStart)
LUMVEXA_ENUM_MEMBER(SnapshotWorkspace)
LUMVEXA_ENUM_MEMBER(SnapshotFormat)
LUMVEXA_ENUM_MEMBER(ClipboardWatchAction)
#undef LUMVEXA_ENUM_MEMBER

// Members are read one by one: leaving an aggregate initializer early from TRY would skip
// destroying the members it had built.
Result<AutomationOptions> read_options(Members const& m)
{
    AutomationOptions r;
    r.json = TRY(m.required<bool>("json"));
    r.wait = TRY(m.required<bool>("wait"));
    r.focus = TRY(m.required<bool>("focus"));
    r.output_dir = TRY(m.optional<std::string>("output_dir"));
    r.label = TRY(m.optional<std::string>("label"));
    r.ack_path = TRY(m.optional<std::string>("ack_path"));
    return r;
}

Result<ShowRequest> read_show(Members const& m)
{
    ShowRequest r;
    r.image = TRY(m.optional<std::string>("image"));
    r.folder = TRY(m.optional<std::string>("folder"));
    r.select = TRY(m.optional<std::string>("select"));
    r.view = TRY(m.required<AutomationView>("view"));
    r.zoom = TRY(m.optional<double>("zoom"));
    return r;
}

Result<CompareRequest> read_compare(Members const& m)
{
    CompareRequest r;
    r.a_path = TRY(m.required<std::string>("a_path"));
    r.b_path = TRY(m.required<std::string>("b_path"));
    r.mode = TRY(m.required<CompareMode>("mode"));
    r.fit = TRY(m.required<bool>("fit"));
    r.snapshot = TRY(m.required<bool>("snapshot"));
    r.board = TRY(m.required<bool>("board"));
    r.metrics = TRY(m.required<bool>("metrics"));
    return r;
}

Result<PinRequest> read_pin(Members const& m)
{
    PinRequest r;
    r.image = TRY(m.optional<std::string>("image"));
    r.clipboard = TRY(m.required<bool>("clipboard"));
    r.current = TRY(m.required<bool>("current"));
    r.source = TRY(m.optional<PinSource>("source"));
    r.position = TRY(m.required<PinPosition>("position"));
    r.size = TRY(m.optional<WindowSize>("size"));
    r.opacity = TRY(m.required<double>("opacity"));
    r.always_on_top = TRY(m.required<bool>("always_on_top"));
    return r;
}

Result<BoardRequest> read_board(Members const& m)
{
    BoardRequest r;
    r.images = TRY(m.required<std::vector<std::string>>("images"));
    r.folder = TRY(m.optional<std::string>("folder"));
    r.limit = TRY(m.required<uint64_t>("limit"));
    r.append = TRY(m.required<bool>("append"));
    r.replace = TRY(m.required<bool>("replace"));
    r.sync_pan = TRY(m.optional<bool>("sync_pan"));
    r.view = TRY(m.required<AutomationView>("view"));
    r.snapshot = TRY(m.required<bool>("snapshot"));
    return r;
}

Result<DirCompareRequest> read_dir_compare(Members const& m)
{
    DirCompareRequest r;
    r.a_dir = TRY(m.required<std::string>("a_dir"));
    r.b_dir = TRY(m.required<std::string>("b_dir"));
    r.pairing = TRY(m.required<DirComparePairing>("pairing"));
    r.start = TRY(m.required<DirCompareStart>("start"));
    r.mode = TRY(m.required<CompareMode>("mode"));
    r.summary = TRY(m.required<bool>("summary"));
    r.snapshot = TRY(m.required<bool>("snapshot"));
    r.limit = TRY(m.optional<uint64_t>("limit"));
    return r;
}

Result<SnapshotRequest> read_snapshot(Members const& m)
{
    SnapshotRequest r;
    r.workspace = TRY(m.optional<SnapshotWorkspace>("workspace"));
    r.pin_id = TRY(m.optional<std::string>("pin_id"));
    r.format = TRY(m.required<SnapshotFormat>("format"));
    r.include_ui = TRY(m.required<bool>("include_ui"));
    r.output = TRY(m.optional<std::string>("output"));
    return r;
}

Result<ClipboardWatchRequest> read_clipboard_watch(Members const& m)
{
    ClipboardWatchRequest r;
    r.action = TRY(m.required<ClipboardWatchAction>("action"));
    r.shortcut = TRY(m.optional<std::string>("shortcut"));
    r.position = TRY(m.optional<std::string>("position"));
    return r;
}

constexpr std::array<std::string_view, 7> COMMAND_TAGS { "show", "compare", "pin", "board", "dir-compare", "snapshot", "clipboard-watch" };

template<typename Kind>
Result<AutomationRequest> with_options(Members const& m, Result<Kind> kind)
{
    if (!kind)
        return kind.release_error();
    return AutomationRequest { TRY(read_options(m)), kind.release_value() };
}

// Writes the request into any nlohmann JSON type: ordered for the compact text, plain for answers.
template<typename J>
class RequestWriter {
public:
    explicit RequestWriter(J& out)
        : m_out(out)
    {
    }

    void operator()(std::string_view key, std::string const& text) { m_out[std::string(key)] = text; }
    void operator()(std::string_view key, bool value) { m_out[std::string(key)] = value; }
    void operator()(std::string_view key, uint64_t value) { m_out[std::string(key)] = value; }
    void operator()(std::string_view key, double value)
    {
        m_out[std::string(key)] = std::isfinite(value) ? J(value) : J(nullptr);
    }
    void operator()(std::string_view key, std::vector<std::string> const& texts) { m_out[std::string(key)] = texts; }
    void operator()(std::string_view key, WindowSize size)
    {
        J object = J::object();
        object["width"] = size.width;
        object["height"] = size.height;
        m_out[std::string(key)] = std::move(object);
    }
    template<typename E>
    requires std::is_enum_v<E>
    void operator()(std::string_view key, E value)
    {
        m_out[std::string(key)] = std::string(enum_text(value));
    }
    template<typename T>
    void operator()(std::string_view key, std::optional<T> const& value)
    {
        if (value)
            (*this)(key, *value);
        else
            m_out[std::string(key)] = nullptr;
    }

    void kind(ShowRequest const& r)
    {
        auto& w = *this;
        w("image", r.image), w("folder", r.folder), w("select", r.select), w("view", r.view), w("zoom", r.zoom);
    }
    void kind(CompareRequest const& r)
    {
        auto& w = *this;
        w("a_path", r.a_path), w("b_path", r.b_path), w("mode", r.mode), w("fit", r.fit), w("snapshot", r.snapshot);
        w("board", r.board), w("metrics", r.metrics);
    }
    void kind(PinRequest const& r)
    {
        auto& w = *this;
        w("image", r.image), w("clipboard", r.clipboard), w("current", r.current), w("source", r.source);
        w("position", r.position), w("size", r.size), w("opacity", r.opacity), w("always_on_top", r.always_on_top);
    }
    void kind(BoardRequest const& r)
    {
        auto& w = *this;
        w("images", r.images), w("folder", r.folder), w("limit", r.limit), w("append", r.append), w("replace", r.replace);
        w("sync_pan", r.sync_pan), w("view", r.view), w("snapshot", r.snapshot);
    }
    void kind(DirCompareRequest const& r)
    {
        auto& w = *this;
        w("a_dir", r.a_dir), w("b_dir", r.b_dir), w("pairing", r.pairing), w("start", r.start), w("mode", r.mode);
        w("summary", r.summary), w("snapshot", r.snapshot), w("limit", r.limit);
    }
    void kind(SnapshotRequest const& r)
    {
        auto& w = *this;
        w("workspace", r.workspace), w("pin_id", r.pin_id), w("format", r.format), w("include_ui", r.include_ui), w("output", r.output);
    }
    void kind(ClipboardWatchRequest const& r)
    {
        auto& w = *this;
        w("action", r.action), w("shortcut", r.shortcut), w("position", r.position);
    }

private:
    J& m_out;
};

template<typename J>
J request_to_json(AutomationRequest const& request)
{
    J out = J::object();
    RequestWriter<J> w(out);
    w("command", std::string(automation_command_tag(request)));
    auto const& o = request.options;
    w("json", o.json), w("wait", o.wait), w("focus", o.focus), w("output_dir", o.output_dir), w("label", o.label);
    if (o.ack_path)
        w("ack_path", *o.ack_path);
    std::visit([&](auto const& kind) { w.kind(kind); }, request.kind);
    return out;
}

} // namespace

std::string_view automation_command_tag(AutomationRequest const& request)
{
    return COMMAND_TAGS[request.kind.index()];
}

Result<AutomationRequest> deserialize_automation_request(std::string_view bytes)
{
    auto parsed = TRY(parse_strict_json(bytes, MAX_REQUEST_DEPTH));
    Json const& object = parsed.value;
    if (!object.is_object())
        return error(invalid_type_message(object, "an automation request object"));
    Members const m(object, parsed.duplicate_keys);
    Json const* command = TRY(m.find("command"));
    if (!command)
        return error("missing field `command`");
    if (!command->is_string())
        return type_error(*command, "a command tag", "command");
    auto const& tag = command->get_ref<std::string const&>();
    if (tag == "show")
        return with_options(m, read_show(m));
    if (tag == "compare")
        return with_options(m, read_compare(m));
    if (tag == "pin")
        return with_options(m, read_pin(m));
    if (tag == "board")
        return with_options(m, read_board(m));
    if (tag == "dir-compare")
        return with_options(m, read_dir_compare(m));
    if (tag == "snapshot")
        return with_options(m, read_snapshot(m));
    if (tag == "clipboard-watch")
        return with_options(m, read_clipboard_watch(m));
    std::string expected;
    for (auto const known : COMMAND_TAGS)
        expected += (expected.empty() ? "" : ", ") + backquoted(known);
    return error("unknown variant " + backquoted(tag) + ", expected one of " + expected);
}

std::optional<std::filesystem::path> automation_ack_path_for(std::filesystem::path const& request_path)
{
    std::string const name = request_path.filename().string();
    auto const dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.substr(dot) != ".json")
        return std::nullopt;
    std::error_code failure;
    auto const absolute = std::filesystem::absolute(request_path, failure);
    if (failure)
        return std::nullopt;
    return absolute.parent_path() / (name.substr(0, dot) + ".ack.json");
}

std::optional<std::string> find_automation_request_path(std::vector<std::string> const& arguments)
{
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == AUTOMATION_REQUEST_FLAG)
            return arguments[i + 1];
    }
    return std::nullopt;
}

namespace {

Result<AutomationRequest> read_automation_request(std::filesystem::path const& path)
{
    auto const bytes = TRY(read_regular_file(path, MAX_AUTOMATION_REQUEST_BYTES));
    auto request = TRY(deserialize_automation_request(bytes));
    if (auto const& ack = request.options.ack_path) {
        // Acknowledgements go only where the request's own tool waits, never where a file says.
        auto const expected = automation_ack_path_for(path);
        std::error_code failure;
        auto const given = std::filesystem::absolute(*ack, failure);
        if (!expected || failure || given.lexically_normal() != expected->lexically_normal())
            return error("its ack_path is not the request's own ACK file");
    }
    return request;
}

} // namespace

Result<AutomationRequest> parse_automation_request(std::filesystem::path const& path)
{
    auto request = read_automation_request(path);
    if (!request)
        std::fprintf(stderr, "automation: cannot take the request %s: %s\n", path.c_str(), request.error().c_str());
    return request;
}

void serialize_automation_request(AutomationRequest const& request, std::string& out)
{
    out += json_text(request_to_json<Json>(request), JsonLayout::Compact);
}

Json automation_request_json(AutomationRequest const& request)
{
    return request_to_json<Json>(request);
}

} // namespace lumvexa
