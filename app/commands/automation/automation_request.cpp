/*
 * Turns the JSON text of an automation request into a typed request and back, and works out where
 * a request that cannot be taken is answered. Reading parses the text strictly, picks the kind by
 * its "command" tag and fills the fields from constexpr tables; writing walks the same tables, so
 * a name has to be changed in one place. A request read from a file must also pass the ACK path
 * check, which needs the file's own path. When a request is refused, a second, more lenient pass
 * over the file picks out just enough to answer it.
 */
#include "commands/automation/automation_request.h"

#include "command_interface/command.h"
#include "core/files.h"
#include "core/json_record.h"
#include "core/json_text.h"
#include "core/strict_json.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <utility>

namespace lumvexa {

namespace {

// Bounds the strict parse alone. The pass through RequestHeadReader sets no limit, since it keeps
// a depth counter and not a tree.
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

// Matches the bare type only: a const or reference type gives false, so request_to_json strips
// those before it asks.
template<typename T>
constexpr bool is_optional = false;
template<typename T>
constexpr bool is_optional<std::optional<T>> = true;

// The members of the request object, refusing keys that occurred twice.
class Members {
public:
    // The paths come from the parser, outermost key first: {"size"} is a repeated member of the
    // request, {"size", "width"} a repeated member inside "size". Longer paths are dropped because
    // no field takes a value from deeper than that. A repeated key that no field asks for is not
    // refused.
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
        // The duplicate test comes first because the parsed object holds one value per key and
        // cannot show that there was another.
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
        // The empty string sorts before any other, so this lands on the first pair whose outer key
        // is `key` or a later one. With the single pair {"size", "width"}, asking for "mode" lands
        // there too, and the comparison of the outer key then gives false.
        auto const it = m_nested_duplicates.lower_bound({ std::string(key), std::string() });
        return it != m_nested_duplicates.end() && it->first == key;
    }

    // The field `key` of type T: a std::optional is absent when missing or null; anything else
    // must be present.
    template<typename T>
    Result<T> field(std::string_view key, T const* = nullptr) const
    {
        // The unnamed pointer parameter is never read; it lets a caller such as read_record have T
        // deduced from the type of the record's member.
        Json const* value = TRY(find(key));
        if constexpr (is_optional<T>) {
            if (!value || value->is_null())
                return T {};
            return T { TRY(read<typename T::value_type>(*value, key)) };
        } else {
            // A null for a field that is not optional passes this test and is refused in read(),
            // where the message names the type instead of a missing field.
            if (!value)
                return error("missing field " + backquoted(key));
            return read<T>(*value, key);
        }
    }

private:
    // Defined only through the specializations below, so a field of a type without one does not
    // link. Each must be declared before the first use that would instantiate it.
    template<typename T>
    Result<T> read(Json const& value, std::string_view key) const;

    // Not a copy: the Json must outlive this object, and the pointers that find() returns point
    // into it.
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
    // The unsigned case must come first, because is_number_integer() is true for unsigned values
    // as well and a large one read as int64_t would turn negative. A value of -3 reaches the third
    // test and is named in the error, while 3.0 is a float and ends in the type error.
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
    // Integers count as numbers too, so 2 is read as 2.0.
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
    // One item that is not a string refuses the whole list; the message gives the item's type but
    // the list's key. An empty array is a valid, empty list.
    for (auto const& item : value) {
        if (!item.is_string())
            return type_error(item, "a string", key);
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

Result<uint32_t> read_dimension(Json const& value, std::string_view key)
{
    // The order of the tests is that of the uint64_t reader, with an upper bound added. 4294967295
    // passes here; 4294967296 fails both range tests and is refused by the third as an integer out
    // of range, not as a wrong type.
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
    // A size is taken in two forms: [800, 600] and {"width": 800, "height": 600} give the same
    // result. The array relies on its order and must have exactly two elements.
    if (value.is_array()) {
        if (value.size() != 2)
            return error("invalid length " + std::to_string(value.size()) + ", expected struct WindowSize with 2 elements for " + backquoted(key));
        return WindowSize { TRY(read_dimension(value[0], "width")), TRY(read_dimension(value[1], "height")) };
    }
    if (!value.is_object())
        return type_error(value, "struct WindowSize", key);
    WindowSize size;
    // Both members are required, and each goes through the pointer paired with its name. Members
    // with other names are ignored.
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
    // A view into the string or the key held by `value`, so no text is copied. It has to be taken
    // through a reference, as get<std::string>() would return a temporary and leave the view
    // dangling.
    std::string_view text;
    if (value.is_string()) {
        text = value.get_ref<std::string const&>();
    } else if (value.is_object() && value.size() == 1 && !members.has_any_nested_duplicate(key)) {
        // The size alone does not prove a single member: {"x": null, "x": null} parses to one,
        // which is why the condition also asks for nested duplicates.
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

// Makes an enumeration readable as a field by routing read() to read_enum. A field with a new
// enumeration type needs its own line in the list below.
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

// The fields of the options and of each kind, in the order of the request text.
constexpr auto OPTIONS_FIELDS = json_fields(JsonField { "json", &AutomationOptions::json }, JsonField { "wait", &AutomationOptions::wait },
    JsonField { "focus", &AutomationOptions::focus }, JsonField { "output_dir", &AutomationOptions::output_dir },
    JsonField { "label", &AutomationOptions::label }, JsonField { "ack_path", &AutomationOptions::ack_path });

// Each kind of request: its "command" tag and its fields. The request variant lists the kinds; the
// tags, the reading and the writing follow from that one list.
template<typename Kind>
struct RequestKind;
// The primary template has no definition, so a kind that is in the variant but has no
// specialization fails to compile in command_tags. The quoted names are the keys of the text in
// both directions: changing one changes what is accepted as well as what is written.
template<>
struct RequestKind<ShowRequest> {
    static constexpr std::string_view tag = "show";
    static constexpr auto fields = json_fields(JsonField { "image", &ShowRequest::image }, JsonField { "folder", &ShowRequest::folder },
        JsonField { "select", &ShowRequest::select }, JsonField { "view", &ShowRequest::view }, JsonField { "zoom", &ShowRequest::zoom });
};
template<>
struct RequestKind<CompareRequest> {
    static constexpr std::string_view tag = "compare";
    static constexpr auto fields = json_fields(JsonField { "a_path", &CompareRequest::a_path },
        JsonField { "b_path", &CompareRequest::b_path }, JsonField { "mode", &CompareRequest::mode }, JsonField { "fit", &CompareRequest::fit },
        JsonField { "snapshot", &CompareRequest::snapshot }, JsonField { "board", &CompareRequest::board },
        JsonField { "metrics", &CompareRequest::metrics });
};
template<>
struct RequestKind<PinRequest> {
    static constexpr std::string_view tag = "pin";
    static constexpr auto fields = json_fields(JsonField { "image", &PinRequest::image }, JsonField { "clipboard", &PinRequest::clipboard },
        JsonField { "current", &PinRequest::current }, JsonField { "source", &PinRequest::source }, JsonField { "position", &PinRequest::position },
        JsonField { "size", &PinRequest::size }, JsonField { "opacity", &PinRequest::opacity },
        JsonField { "always_on_top", &PinRequest::always_on_top });
};
template<>
struct RequestKind<BoardRequest> {
    static constexpr std::string_view tag = "board";
    static constexpr auto fields = json_fields(JsonField { "images", &BoardRequest::images }, JsonField { "folder", &BoardRequest::folder },
        JsonField { "limit", &BoardRequest::limit }, JsonField { "append", &BoardRequest::append }, JsonField { "replace", &BoardRequest::replace },
        JsonField { "sync_pan", &BoardRequest::sync_pan }, JsonField { "view", &BoardRequest::view },
        JsonField { "snapshot", &BoardRequest::snapshot });
};
template<>
struct RequestKind<DirCompareRequest> {
    static constexpr std::string_view tag = "dir-compare";
    static constexpr auto fields = json_fields(JsonField { "a_dir", &DirCompareRequest::a_dir },
        JsonField { "b_dir", &DirCompareRequest::b_dir }, JsonField { "pairing", &DirCompareRequest::pairing },
        JsonField { "start", &DirCompareRequest::start }, JsonField { "mode", &DirCompareRequest::mode },
        JsonField { "summary", &DirCompareRequest::summary }, JsonField { "snapshot", &DirCompareRequest::snapshot },
        JsonField { "limit", &DirCompareRequest::limit });
};
template<>
struct RequestKind<SnapshotRequest> {
    static constexpr std::string_view tag = "snapshot";
    static constexpr auto fields = json_fields(JsonField { "workspace", &SnapshotRequest::workspace },
        JsonField { "pin_id", &SnapshotRequest::pin_id }, JsonField { "format", &SnapshotRequest::format },
        JsonField { "include_ui", &SnapshotRequest::include_ui }, JsonField { "output", &SnapshotRequest::output });
};
template<>
struct RequestKind<ClipboardWatchRequest> {
    static constexpr std::string_view tag = "clipboard-watch";
    static constexpr auto fields = json_fields(JsonField { "action", &ClipboardWatchRequest::action },
        JsonField { "shortcut", &ClipboardWatchRequest::shortcut }, JsonField { "position", &ClipboardWatchRequest::position });
};

using RequestKinds = decltype(AutomationRequest::kind);
// The indices 0 up to the number of kinds less one. Tags and readers are both expanded from this
// sequence, which keeps the two arrays in step with the variant and with each other.
constexpr auto KIND_INDICES = std::make_index_sequence<std::variant_size_v<RequestKinds>> {};
template<size_t I>
using KindAt = std::variant_alternative_t<I, RequestKinds>;

template<size_t... I>
constexpr auto command_tags(std::index_sequence<I...>)
{
    return std::array { RequestKind<KindAt<I>>::tag... };
}
// Indexed like the variant.
constexpr auto COMMAND_TAGS = command_tags(KIND_INDICES);

// Evaluated at compile time over each pair once. The search for a tag stops at the first match, so
// of two kinds with the same tag the later could never be read.
constexpr bool tags_are_distinct()
{
    for (size_t i = 0; i < COMMAND_TAGS.size(); ++i) {
        for (size_t j = i + 1; j < COMMAND_TAGS.size(); ++j) {
            if (COMMAND_TAGS[i] == COMMAND_TAGS[j])
                return false;
        }
    }
    return true;
}
static_assert(tags_are_distinct(), "every request kind needs a tag of its own");

template<typename Record, typename Table>
Result<Record> read_record(Members const& m, Table const& table)
{
    Record record;
    // The callback's second argument carries a type and no value; it selects the T of
    // Members::field. The first error ends the reading through TRY and the partly filled record is
    // dropped.
    TRY(read_json_fields(table, record, [&](std::string_view key, auto const* type) { return m.field(key, type); }));
    return record;
}

template<typename Kind>
Result<AutomationRequest> read_request(Members const& m)
{
    // Kind and options are read from the same flat object, so a field of a kind must not have the
    // name of an option or be called "command". The kind is read first, so when both are wrong its
    // error is the one reported.
    auto kind = TRY(read_record<Kind>(m, RequestKind<Kind>::fields));
    auto options = TRY(read_record<AutomationOptions>(m, OPTIONS_FIELDS));
    return AutomationRequest { std::move(options), std::move(kind) };
}

template<size_t... I>
constexpr auto kind_readers(std::index_sequence<I...>)
{
    // The readers fit in one array because the signature of read_request does not depend on Kind;
    // the kind shows only inside the returned variant.
    return std::array { &read_request<KindAt<I>>... };
}
// Indexed like the variant, so like COMMAND_TAGS.
constexpr auto KIND_READERS = kind_readers(KIND_INDICES);

// Writes the request into any nlohmann JSON type: ordered for the compact text, plain for answers.
template<typename J>
class RequestWriter {
public:
    explicit RequestWriter(J& out)
        : m_out(out)
    {
    }

    // The value must be a std::string by the time it gets here: a string literal would convert to
    // bool more readily and be written as true.
    void operator()(std::string_view key, std::string const& text) { m_out[std::string(key)] = text; }
    void operator()(std::string_view key, bool value) { m_out[std::string(key)] = value; }
    void operator()(std::string_view key, uint64_t value) { m_out[std::string(key)] = value; }
    void operator()(std::string_view key, double value)
    {
        // JSON has no infinity or NaN, so those become null. Both branches are built as J because
        // the conditional needs one common type.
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
        // Writes the plain text form, so a request that gave the enumeration as an object comes
        // back as a string.
        m_out[std::string(key)] = std::string(enum_text(value));
    }
    template<typename T>
    void operator()(std::string_view key, std::optional<T> const& value)
    {
        // The inner call chooses the overload for T. An empty optional still writes its key, with
        // null, which Members::field reads back as absent.
        if (value)
            (*this)(key, *value);
        else
            m_out[std::string(key)] = nullptr;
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
    // The options pass through this wrapper so that one key can be left out; the fields of the
    // kind go straight to the writer.
    write_json_fields(OPTIONS_FIELDS, request.options, [&](std::string_view key, auto const& value) {
        // A request without an ACK path has no "ack_path" member at all.
        if constexpr (is_optional<std::remove_cvref_t<decltype(value)>>) {
            // The type is tested at compile time because `!value` need not compile for options of
            // other types. Other empty optionals fall through and are written as null.
            if (key == "ack_path" && !value)
                return;
        }
        w(key, value);
    });
    // The held alternative selects its own table. Its fields land beside the options in `out`, the
    // flat layout that read_request expects.
    std::visit([&](auto const& kind) { write_json_fields(RequestKind<std::remove_cvref_t<decltype(kind)>>::fields, kind, w); }, request.kind);
    return out;
}

} // namespace

std::string_view automation_command_tag(AutomationRequest const& request)
{
    // The variant must hold a value, since index() is otherwise variant_npos and lies outside the
    // array. The returned view refers to a constant tag and stays valid after the request is gone.
    return COMMAND_TAGS[request.kind.index()];
}

Result<AutomationRequest> deserialize_automation_request(std::string_view bytes)
{
    // Has to live until the end of the function: `object`, `m`, `command` and `tag` all refer into
    // it.
    auto parsed = TRY(parse_strict_json(bytes, MAX_REQUEST_DEPTH));
    Json const& object = parsed.value;
    // Without this test a text such as [1] would be reported as lacking its command, not as having
    // the wrong type.
    if (!object.is_object())
        return error(invalid_type_message(object, "an automation request object"));
    Members const m(object, parsed.duplicate_keys);
    // Looked up through Members so that a repeated "command" is refused before either value can
    // choose the kind.
    Json const* command = TRY(m.find("command"));
    if (!command)
        return error("missing field `command`");
    if (!command->is_string())
        return type_error(*command, "a command tag", "command");
    auto const& tag = command->get_ref<std::string const&>();
    // The position found here is also the position of the matching reader, since both arrays
    // follow the variant.
    auto const found = std::ranges::find(COMMAND_TAGS, tag);
    if (found != COMMAND_TAGS.end())
        return KIND_READERS[found - COMMAND_TAGS.begin()](m);
    std::string expected;
    for (auto const known : COMMAND_TAGS)
        expected += (expected.empty() ? "" : ", ") + backquoted(known);
    return error("unknown variant " + backquoted(tag) + ", expected one of " + expected);
}

std::optional<std::filesystem::path> automation_ack_path_for(std::filesystem::path const& request_path)
{
    std::string const name = request_path.filename().string();
    auto const dot = name.rfind('.');
    // The name must end in ".json", in lower case, with something before the dot: "a.b.json" gives
    // "a.b.ack.json", while "a.JSON", "a" and ".json" give nothing.
    if (dot == std::string::npos || dot == 0 || name.substr(dot) != ".json")
        return std::nullopt;
    std::error_code failure;
    // The overload with an error code reports a failure, such as an unavailable current directory,
    // as no path instead of throwing. The file itself need not exist.
    auto const absolute = std::filesystem::absolute(request_path, failure);
    if (failure)
        return std::nullopt;
    return absolute.parent_path() / (name.substr(0, dot) + ".ack.json");
}

std::optional<std::string> find_automation_request_path(std::vector<std::string> const& arguments)
{
    // Writing the bound as i + 1 keeps an empty list from wrapping below zero and skips a flag in
    // last place, which has no path after it. The first flag followed by an argument wins,
    // whatever that argument looks like.
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == AUTOMATION_REQUEST_FLAG)
            return arguments[i + 1];
    }
    return std::nullopt;
}

namespace {

// Acknowledgements go only where the request's own tool waits, never where a file says.
bool is_own_ack_path(std::filesystem::path const& request_path, std::string const& ack_path)
{
    auto const expected = automation_ack_path_for(request_path);
    std::error_code failure;
    // A relative ack_path is resolved against the current directory, not against the directory of
    // the request file. The comparison is of text only: "x/../a.ack.json" equals "a.ack.json", and
    // symbolic links are not followed.
    auto const given = std::filesystem::absolute(ack_path, failure);
    return expected && !failure && given.lexically_normal() == expected->lexically_normal();
}

Result<AutomationRequest> read_automation_request(std::filesystem::path const& path)
{
    auto const bytes = TRY(read_regular_file(path, MAX_AUTOMATION_REQUEST_BYTES));
    auto request = TRY(deserialize_automation_request(bytes));
    // Checked here and not in deserialize_automation_request, which sees bytes and does not know
    // the file they came from. A request without an ack_path passes.
    if (auto const& ack = request.options.ack_path; ack && !is_own_ack_path(path, *ack))
        return error("its ack_path is not the request's own ACK file");
    return request;
}

} // namespace

Result<AutomationRequest> parse_automation_request(std::filesystem::path const& path)
{
    auto request = read_automation_request(path);
    // The error is printed and still returned, so the caller has to handle it as well.
    if (!request)
        std::fprintf(stderr, "automation: cannot take the request %s: %s\n", path.c_str(), request.error().c_str());
    return request;
}

namespace {

// The members of a request's outermost object that decide whether and where to answer a request
// that cannot be taken, read as far as the text goes: at any depth, up to a fault or the end of
// the text. Nothing but these texts is kept.
class RequestHeadReader {
public:
    // The parser calls these methods as it goes and stops when one returns false. Numbers are
    // passed on as null because it matters only that they are not strings or booleans.
    bool null() { return value(nullptr); }
    bool boolean(bool given) { return value(given); }
    bool number_integer(Json::number_integer_t) { return value(nullptr); }
    bool number_unsigned(Json::number_unsigned_t) { return value(nullptr); }
    bool number_float(Json::number_float_t, std::string const&) { return value(nullptr); }
    bool string(std::string& given) { return value(std::move(given)); }
    bool binary(Json::binary_t&) { return false; }
    bool start_object(size_t)
    {
        // Must run before open() raises the depth: depth 0 here means the outermost value itself.
        // Objects nested in an outermost array start at depth 1 or more and leave the flag false.
        is_object = is_object || m_depth == 0;
        return open();
    }
    bool start_array(size_t) { return open(); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(std::string& key)
    {
        // Keys of nested objects are skipped, so m_key stays the name of the outermost member
        // being read.
        if (m_depth == 1)
            m_key = std::move(key);
        return true;
    }
    // Ends the parse but keeps what was collected, so a command given ahead of the fault can still
    // be reported.
    bool parse_error(size_t, std::string const&, nlohmann::detail::exception const&) { return false; }

    bool is_object { false };
    // When given more than once, the last string counts; values of other types do not clear it.
    // The same holds for `wait` and its booleans.
    std::optional<std::string> command;
    // Every value given for "ack_path", strings as they are, anything else as null.
    std::vector<Json> ack_paths;
    std::optional<bool> wait;

private:
    bool open()
    {
        // An object or array given for a member is recorded as null, and that has to happen before
        // the depth rises, as value() acts at depth 1 alone. {"ack_path": {}} thus counts as one
        // unusable path and not as a missing one.
        if (m_depth == 1)
            value(nullptr);
        ++m_depth;
        return true;
    }
    bool close()
    {
        --m_depth;
        return true;
    }
    bool value(Json given)
    {
        // Depth 1 is directly inside the outermost value. In {"wait": true, "x": {"wait": false}}
        // the second value arrives at depth 2 and is ignored, so `wait` stays true.
        if (m_depth != 1)
            return true;
        if (m_key == "command" && given.is_string())
            command = given.get<std::string>();
        else if (m_key == "ack_path")
            ack_paths.push_back(std::move(given));
        else if (m_key == "wait" && given.is_boolean())
            wait = given.get<bool>();
        return true;
    }

    size_t m_depth { 0 };
    std::string m_key;
};

// Where a request file that cannot be taken is answered: the "ack_path" it gives once, when that
// is its own ACK path; or its own ACK path when the file was cut at the size limit before any
// "ack_path" and it did not say that nobody waits.
std::optional<std::filesystem::path> refusal_ack_path(std::filesystem::path const& path, FileStart const& start, RequestHeadReader const& head)
{
    if (!head.is_object)
        return std::nullopt;
    // Two or more paths fail this test and the one below, so a repeated "ack_path" is not
    // answered, even when both values are the same.
    if (head.ack_paths.size() == 1 && head.ack_paths.front().is_string()) {
        auto const& ack = head.ack_paths.front().get_ref<std::string const&>();
        return is_own_ack_path(path, ack) ? std::optional<std::filesystem::path>(ack) : std::nullopt;
    }
    // An empty optional is unequal to false, so a file that did not get as far as "wait" counts as
    // one somebody waits for. A file read whole without an "ack_path" gets no answer.
    if (head.ack_paths.empty() && !start.whole && head.wait != false)
        return automation_ack_path_for(path);
    return std::nullopt;
}

} // namespace

std::optional<AutomationRequestRefusal> automation_request_refusal(std::filesystem::path const& path, std::string_view failure)
{
    // Never more than a request file may hold is read, whatever the file's size.
    auto const start = read_regular_file_start(path, MAX_AUTOMATION_REQUEST_BYTES);
    if (!start)
        return std::nullopt;
    RequestHeadReader head;
    // The last two arguments refuse text after the outermost value and refuse comments. Repeated
    // keys do not stop this pass; the reader sees each of them.
    bool const read_through = Json::sax_parse(start->bytes, &head, Json::input_format_t::json, true, false);
    // A file read whole must be JSON; one cut at the limit ends where it was cut.
    if (start->whole && !read_through)
        return std::nullopt;
    auto ack = refusal_ack_path(path, *start, head);
    if (!ack)
        return std::nullopt;
    AutomationRequestRefusal refusal { .ack_path = std::move(*ack), .command = head.command.value_or(""), .message = {}, .error_code = {} };
    // Only a command that was given and is not among the tags is called unsupported. A missing
    // command leaves the text empty and is reported as an invalid request, together with the
    // failure passed in.
    if (head.command && std::ranges::find(COMMAND_TAGS, refusal.command) == COMMAND_TAGS.end()) {
        refusal.message = "Unsupported automation command: " + refusal.command;
        refusal.error_code = UNSUPPORTED_COMMAND_CODE;
    } else {
        refusal.message = "Invalid automation request: " + std::string(failure);
        refusal.error_code = INVALID_REQUEST_CODE;
    }
    return refusal;
}

void serialize_automation_request(AutomationRequest const& request, std::string& out)
{
    // Appends, so what `out` already holds stays in front of the request.
    out += json_text(request_to_json<Json>(request), JsonLayout::Compact);
}

Json automation_request_json(AutomationRequest const& request)
{
    return request_to_json<Json>(request);
}

} // namespace lumvexa
