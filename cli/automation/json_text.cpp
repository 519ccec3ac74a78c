/*
 * Writes JSON values as text, reads text into JSON values, formats doubles and checks or repairs
 * UTF-8. Both public writers go through one template that walks the value recursively, collects
 * the output in a single string and stops at the first string that isn't valid UTF-8. Reading
 * leaves the syntax to nlohmann::json and adds limits through its callback. The same UTF-8 scanner
 * serves writing, checking and repair, so they agree on what is valid.
 */
#include "automation/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>

namespace lumvexa::cli {

namespace {

// The reader counts the outermost container as depth 0, so 128 nested containers pass and the
// 129th is refused.
constexpr int MAX_DEPTH = 128;

// Length of the valid UTF-8 sequence at `i`, or 0 with `skip` set to the length of the maximal
// invalid subpart to replace (at least 1).
size_t utf8_sequence_at(std::string_view text, size_t i, size_t& skip)
{
    auto const byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char const lead = byte(i);
    skip = 1;
    if (lead < 0x80)
        return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF; // bounds of the second byte
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After 0xE0 a second byte below 0xA0 would be an overlong form; after 0xED one above 0x9F
        // would be a surrogate, U+D800 to U+DFFF.
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one above 0x8F would
        // pass U+10FFFF, the last code point.
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if (i + k >= text.size())
            return 0;
        unsigned char const b = byte(i + k);
        bool const fits = k == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        if (!fits)
            return 0;
        // Raised only once a byte has fitted, so the byte that breaks the sequence isn't skipped.
        // For E2 82 41, 0x82 fits and skip becomes 2, then 0x41 fails and is read again as "A".
        skip = k + 1;
    }
    return length;
}

// A template because Json and OrderedJson are different types. A false result passes up through
// every level of the recursion with the reason in m_error; m_out then holds a partial text that
// must not be used.
template<typename Value>
class Writer {
public:
    explicit Writer(Layout layout)
        : m_layout(layout)
    {
    }

    bool write(Value const& value, int level)
    {
        switch (value.type()) {
        case nlohmann::detail::value_t::null:
        case nlohmann::detail::value_t::discarded:
            m_out += "null";
            return true;
        case nlohmann::detail::value_t::boolean:
            m_out += value.template get<bool>() ? "true" : "false";
            return true;
        case nlohmann::detail::value_t::number_integer:
            m_out += std::to_string(value.template get<int64_t>());
            return true;
        // Kept apart from the signed case so that values above the int64_t maximum, such as
        // 18446744073709551615, keep their value.
        case nlohmann::detail::value_t::number_unsigned:
            m_out += std::to_string(value.template get<uint64_t>());
            return true;
        case nlohmann::detail::value_t::number_float: {
            double const number = value.template get<double>();
            // JSON has no notation for NaN or infinity. The test also keeps them from
            // format_double, which needs a finite number.
            m_out += std::isfinite(number) ? format_double(number) : "null";
            return true;
        }
        case nlohmann::detail::value_t::string:
            return write_string(value.template get_ref<std::string const&>());
        case nlohmann::detail::value_t::binary:
            m_out += "null";
            return true;
        case nlohmann::detail::value_t::array:
            return write_container(value, level, '[', ']', [&](auto const& element) { return write(element, level + 1); });
        case nlohmann::detail::value_t::object:
            return write_members(value, level);
        }
        return true;
    }

    // Moves the text out, so it is called once, after writing has ended.
    std::string take() { return std::move(m_out); }
    std::string const& error() const { return m_error; }

private:
    void newline(int level)
    {
        m_out += '\n';
        m_out.append(static_cast<size_t>(level) * 2, ' ');
    }

    template<typename Each>
    bool write_container(Value const& value, int level, char open, char close, Each each)
    {
        m_out += open;
        bool first = true;
        for (auto const& element : value) {
            if (!first)
                m_out += ',';
            first = false;
            if (m_layout == Layout::Pretty)
                newline(level + 1);
            if (!each(element))
                return false;
        }
        // Elements stand one level deeper than the brackets, so the closing one returns to the
        // outer indent. An empty container skips both line breaks and stays "[]".
        if (!first && m_layout == Layout::Pretty)
            newline(level);
        m_out += close;
        return true;
    }

    // Walks with iterators because a range-for over an object yields the values without their
    // keys.
    bool write_members(Value const& value, int level)
    {
        m_out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                m_out += ',';
            first = false;
            if (m_layout == Layout::Pretty)
                newline(level + 1);
            // Keys follow the same rules as string values: they are escaped, and invalid UTF-8 in
            // one fails the whole write.
            if (!write_string(it.key()))
                return false;
            m_out += m_layout == Layout::Pretty ? ": " : ":";
            if (!write(it.value(), level + 1))
                return false;
        }
        if (!first && m_layout == Layout::Pretty)
            newline(level);
        m_out += '}';
        return true;
    }

    bool write_string(std::string_view text)
    {
        m_out += '"';
        for (size_t i = 0; i < text.size();) {
            // Where char is signed, bytes from 0x80 up would be negative and miss the comparison
            // below.
            unsigned char const c = static_cast<unsigned char>(text[i]);
            if (c >= 0x80) {
                size_t skip;
                size_t const length = utf8_sequence_at(text, i, skip);
                if (length == 0) {
                    char buffer[64];
                    // The index counts bytes within this string or key, not within the whole
                    // output.
                    std::snprintf(buffer, sizeof buffer, "invalid UTF-8 byte at index %zu: 0x%02X", i, c);
                    m_error = buffer;
                    return false;
                }
                m_out.append(text.substr(i, length));
                i += length;
                continue;
            }
            switch (c) {
            case '"':
                m_out += "\\\"";
                break;
            case '\\':
                m_out += "\\\\";
                break;
            case '\b':
                m_out += "\\b";
                break;
            case '\t':
                m_out += "\\t";
                break;
            case '\n':
                m_out += "\\n";
                break;
            case '\f':
                m_out += "\\f";
                break;
            case '\r':
                m_out += "\\r";
                break;
            default:
                if (c < 0x20) {
                    static constexpr char HEX[] = "0123456789abcdef";
                    m_out += "\\u00";
                    m_out += HEX[c >> 4];
                    m_out += HEX[c & 0xF];
                } else {
                    m_out += static_cast<char>(c);
                }
            }
            ++i;
        }
        m_out += '"';
        return true;
    }

    Layout m_layout;
    std::string m_out;
    std::string m_error;
};

template<typename Value>
Expected<std::string, std::string> write_any(Value const& value, Layout layout)
{
    Writer<Value> writer(layout);
    if (!writer.write(value, 0))
        return unexpected(writer.error());
    return writer.take();
}

// The shortest round-trip digits of a finite, non-zero |value| and the power of ten of the first.
struct Digits {
    std::string digits;
    int exponent = 0;
};

// Lets to_chars find the shortest scientific form and takes it apart: 1234.5 gives "1.2345e+03",
// so the digits are "12345" and the exponent is 3. The sign is dropped here and put back by the
// callers.
Digits shortest_digits(double value)
{
    char buffer[64];
    auto const [end, code] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    (void)code;
    std::string_view const text(buffer, static_cast<size_t>(end - buffer));
    size_t const e = text.find('e');
    Digits result;
    for (char c : text.substr(0, e)) {
        if (c != '.')
            result.digits += c;
    }
    // from_chars accepts a minus sign but not a plus, so a plus is stepped over first.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), result.exponent);
    while (result.digits.size() > 1 && result.digits.back() == '0')
        result.digits.pop_back();
    return result;
}

// Plain notation of digits d1d2..dn × 10^exponent; `fraction_zero` writes ".0" for whole numbers.
std::string plain(Digits const& d, bool fraction_zero)
{
    int const count = static_cast<int>(d.digits.size());
    std::string out;
    // The point stands before all digits: 0.00123 has digits "123" and exponent -3, so two zeros
    // follow "0." before them.
    if (d.exponent < 0) {
        out = "0.";
        out.append(static_cast<size_t>(-d.exponent - 1), '0');
        out += d.digits;
        return out;
    }
    // The number of digits before the point. For 1500, digits "15" and exponent 3 give 4, so two
    // zeros are added; for 12.5, digits "125" and exponent 1 give 2, and the point goes after
    // "12".
    int const whole = d.exponent + 1;
    if (count <= whole) {
        out = d.digits;
        out.append(static_cast<size_t>(whole - count), '0');
        if (fraction_zero)
            out += ".0";
        return out;
    }
    out = d.digits.substr(0, static_cast<size_t>(whole));
    out += '.';
    out += d.digits.substr(static_cast<size_t>(whole));
    return out;
}

// Thrown out of the reader's callback, since returning false there would only discard the value
// and let parsing go on.
struct DepthExceeded {
};

struct DuplicateKey {
    std::string key;
};

// "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..." becomes
// "syntax error ... at line 1 column 5".
std::string describe_reader_error(std::string_view what)
{
    if (what.starts_with('[')) {
        if (size_t const close = what.find("] "); close != std::string_view::npos)
            what.remove_prefix(close + 2);
    }
    constexpr std::string_view AT = "parse error at ";
    if (what.starts_with(AT)) {
        std::string_view rest = what.substr(AT.size());
        size_t const colon = rest.find(": ");
        if (colon != std::string_view::npos) {
            std::string position(rest.substr(0, colon));
            if (size_t const comma = position.find(", "); comma != std::string::npos)
                position.replace(comma, 2, " ");
            return std::string(rest.substr(colon + 2)) + " at " + position;
        }
    }
    return std::string(what);
}

} // namespace

Expected<std::string, std::string> write_json(Json const& value, Layout layout)
{
    return write_any(value, layout);
}

Expected<std::string, std::string> write_json(OrderedJson const& value, Layout layout)
{
    return write_any(value, layout);
}

// Uses plain notation for exponents from -5 to 15 and scientific notation outside: 1e15 gives
// "1000000000000000.0", 1e16 gives "1e+16", 0.00001 stays plain and 0.000001 gives "1e-6". A whole
// number in plain notation keeps ".0", so it still reads as a floating-point value.
std::string format_double(double value)
{
    std::string const sign = std::signbit(value) ? "-" : "";
    // Zero is handled before the digits are taken, which need a non-zero value. The sign comes
    // from signbit, so negative zero gives "-0.0".
    if (value == 0)
        return sign + "0.0";
    Digits const d = shortest_digits(value);
    if (d.exponent >= -5 && d.exponent <= 15)
        return sign + plain(d, true);
    std::string out = sign + d.digits.substr(0, 1);
    if (d.digits.size() > 1)
        out += "." + d.digits.substr(1);
    out += d.exponent < 0 ? "e-" : "e+";
    out += std::to_string(std::abs(d.exponent));
    return out;
}

// Never uses an exponent or adds ".0", so 3.0 gives "3" and 1e20 is written with all its zeros.
// The value must be finite.
std::string format_plain_number(double value)
{
    std::string const sign = std::signbit(value) ? "-" : "";
    if (value == 0)
        return sign + "0";
    return sign + plain(shortest_digits(value), false);
}

Expected<Json, std::string> parse_json(std::string_view text, DuplicateKeys duplicates)
{
    std::set<std::string> top_keys;
    Json::parser_callback_t const callback = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) && depth >= MAX_DEPTH)
            throw DepthExceeded {};
        // Depth 1 means the keys of the outermost object. {"a":{"b":1},"b":2} passes because the
        // inner "b" is at depth 2 and isn't recorded.
        if (duplicates == DuplicateKeys::RejectAtTop && event == Json::parse_event_t::key && depth == 1) {
            auto const& key = parsed.get_ref<std::string const&>();
            if (!top_keys.insert(key).second)
                throw DuplicateKey { key };
        }
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), callback);
    } catch (DepthExceeded const&) {
        return std::string("recursion limit exceeded");
    } catch (DuplicateKey const& duplicate) {
        return "duplicate field `" + duplicate.key + "`";
    } catch (Json::exception const& e) {
        // The reader quotes what it last read, which may end inside a UTF-8 sequence.
        return lossy_utf8(describe_reader_error(e.what()));
    }
}

// Empty text is valid. A sequence cut off by the end of the text is not.
bool is_valid_utf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        size_t skip;
        size_t const length = utf8_sequence_at(text, i, skip);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// Valid text comes back unchanged, and each invalid piece becomes one replacement character. That
// character takes three bytes, so the result can outgrow the reserved size.
std::string lossy_utf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t skip;
        size_t const length = utf8_sequence_at(text, i, skip);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // The skip is at least 1 after a failure, so the loop moves forward on any input.
            i += skip;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

} // namespace lumvexa::cli
