/*
 * Writes a JSON value as text by walking it recursively and appending to one string. Brackets,
 * separators and line breaks are placed here and floats go through json_number_text, while the
 * library still forms strings, integers, booleans and null. The depth passed down sets the indent.
 */
#include "core/json_text.h"

#include <charconv>
#include <cmath>

namespace lumvexa {

namespace {

void write(Json const& value, JsonLayout layout, int depth, std::string& out)
{
    bool const pretty = layout == JsonLayout::Pretty;
    auto const new_line = [&](int level) {
        if (pretty) {
            out += '\n';
            out.append(size_t(level) * 2, ' ');
        }
    };
    // Wrapping the text in a Json value lets the library do the quoting and escaping, for keys and
    // values alike.
    auto const string = [&](std::string const& text) { out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace); };
    switch (value.type()) {
    case Json::value_t::object: {
        if (value.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (auto const& [key, member] : value.items()) {
            out += first ? "" : ",";
            first = false;
            new_line(depth + 1);
            string(key);
            out += pretty ? ": " : ":";
            write(member, layout, depth + 1, out);
        }
        // The closing bracket goes back to the level of the line that opened it.
        new_line(depth);
        out += '}';
        return;
    }
    case Json::value_t::array: {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (auto const& element : value) {
            out += first ? "" : ",";
            first = false;
            new_line(depth + 1);
            write(element, layout, depth + 1, out);
        }
        new_line(depth);
        out += ']';
        return;
    }
    case Json::value_t::string: string(value.get_ref<std::string const&>()); return;
    case Json::value_t::number_float: {
        double const number = value.get<double>();
        out += std::isfinite(number) ? json_number_text(number) : "null";
        return;
    }
    default: out += value.dump(); return;
    }
}

} // namespace

std::string json_text(Json const& value, JsonLayout layout)
{
    std::string out;
    write(value, layout, 0, out);
    return out;
}

std::string json_number_text(double value)
{
    // signbit also sees the sign of -0.0, which value < 0 would miss. The digits below come from
    // the absolute value.
    std::string out = std::signbit(value) ? "-" : "";
    if (value == 0)
        return out + "0.0";
    // Shortest round-trip digits in the form d.ddde±x.
    char buffer[64];
    auto const end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific).ptr;
    std::string_view const scientific(buffer, size_t(end - buffer));
    size_t const e = scientific.find('e');
    std::string digits;
    for (char const c : scientific.substr(0, e))
        if (c != '.')
            digits += c;
    int exponent = 0;
    // from_chars accepts a minus but no plus, so a plus is stepped over: for "1e+16" it starts at
    // the 1.
    std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+'), end, exponent);

    // For 1.5e-7 the digits are "15" and the exponent is -7, which gives "1", ".5" and "e-7".
    if (exponent < -5 || exponent > 15) {
        out += digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        return out + (exponent < 0 ? "e-" : "e+") + std::to_string(std::abs(exponent));
    }
    // For 0.000015 the exponent is -5, so four zeros go between "0." and "15".
    if (exponent < 0)
        return out + "0." + std::string(size_t(-exponent - 1), '0') + digits;
    // The count of digits before the point. 123456.789 has exponent 5, so six digits precede it;
    // 1e15 has one digit and needs fifteen zeros to fill its sixteen places.
    size_t const whole = size_t(exponent) + 1;
    if (digits.size() <= whole)
        return out + digits + std::string(whole - digits.size(), '0') + ".0";
    return out + digits.substr(0, whole) + "." + digits.substr(whole);
}

} // namespace lumvexa
