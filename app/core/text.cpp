/*
 * Provides text helpers that work on raw bytes and decode UTF-8 by hand, leaving only non-ASCII
 * lower-casing to GLib. The functions share no state. Lossy conversion first asks the validator
 * and copies good input as it is, while trimming relies on the small decoder and white-space test
 * in the unnamed namespace.
 */
#include "core/text.h"

#include <algorithm>
#include <cstring>
#include <glib.h>
#include <memory>

namespace lumvexa {

// Reads the sequence length from the lead byte, gathers the code point and then checks its range.
// Empty text is valid.
bool is_valid_utf8(std::string_view text)
{
    auto const* bytes = reinterpret_cast<unsigned char const*>(text.data());
    size_t const size = text.size();
    size_t i = 0;
    while (i < size) {
        unsigned char const lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        char32_t minimum;
        char32_t code;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, code = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > size)
            return false;
        for (size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        // The minimum catches overlong forms: C0 AF decodes to 0x2F, below the 0x80 that two bytes
        // must reach. Surrogates and values above 10FFFF fail too.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string to_utf8_lossy(std::string_view bytes)
{
    if (is_valid_utf8(bytes))
        return std::string(bytes);
    static constexpr char REPLACEMENT[] = "\xEF\xBF\xBD";
    std::string text;
    text.reserve(bytes.size() + 8);
    auto const at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    size_t i = 0;
    while (i < bytes.size()) {
        unsigned char const lead = at(i);
        if (lead < 0x80) {
            text.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // The allowed range of the second byte depends on the lead (no overlongs, no surrogates,
        // nothing above U+10FFFF); later bytes are plain continuation bytes.
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead == 0xE0)
            length = 3, low = 0xA0;
        else if (lead == 0xED)
            length = 3, high = 0x9F;
        else if (lead >= 0xE1 && lead <= 0xEF)
            length = 3;
        else if (lead == 0xF0)
            length = 4, low = 0x90;
        else if (lead == 0xF4)
            length = 4, high = 0x8F;
        else if (lead >= 0xF1 && lead <= 0xF3)
            length = 4;
        // Counts the bytes that form a correct start of a sequence; 0 means the lead itself cannot
        // begin one.
        size_t valid = length == 0 ? 0 : 1;
        while (valid > 0 && valid < length && i + valid < bytes.size()) {
            unsigned char const byte = at(i + valid);
            bool const fits = valid == 1 ? byte >= low && byte <= high : byte >= 0x80 && byte <= 0xBF;
            if (!fits)
                break;
            ++valid;
        }
        if (length != 0 && valid == length) {
            text.append(bytes.substr(i, length));
            i += length;
        } else {
            text.append(REPLACEMENT);
            // Skips just the bytes that matched, so the one that broke the sequence is read again
            // as a possible lead. For E2 82 61, two bytes become one replacement and the "a"
            // survives.
            i += valid == 0 ? 1 : valid;
        }
    }
    return text;
}

// Pure ASCII is lowered in place without GLib. At the first other byte the partial work is dropped
// and GLib maps the original text, since its result can depend on neighbouring letters and differ
// in length.
std::string to_lower_unicode(std::string_view text)
{
    std::string lower(text);
    bool ascii = true;
    for (auto& c : lower) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (ascii)
        return lower;
    // GLib allocates the result, so g_free must release it; a null result falls back to the
    // unchanged text.
    std::unique_ptr<gchar, decltype(&g_free)> const mapped(g_utf8_strdown(text.data(), static_cast<gssize>(text.size())), &g_free);
    return mapped ? std::string(mapped.get()) : std::string(text);
}

std::string system_error_text(int code)
{
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not live in `buffer`.
    char const* text = strerror_r(code, buffer, sizeof buffer);
    return std::string(text) + " (os error " + std::to_string(code) + ")";
}

namespace {

// Decodes one code point at `i`; returns its length (1 for invalid bytes).
size_t decode_at(std::string_view text, size_t i, char32_t& code)
{
    auto const byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char const lead = byte(i);
    size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2
        : (lead & 0xF0) == 0xE0                             ? 3
        : (lead & 0xF8) == 0xF0                             ? 4
                                                            : 1;
    // A sequence cut off by the end counts as one byte, which keeps the reads below in bounds.
    if (i + length > text.size())
        length = 1;
    // The shift leaves the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    code = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k)
        code = (code << 6) | (byte(i + k) & 0x3F);
    return length;
}

// Zero-width characters such as U+200B and U+FEFF are not in the set, so trimming keeps them.
bool is_unicode_whitespace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
        || c == 0x3000;
}

} // namespace

// Returns a view into the caller's text, which must outlive it.
std::string_view trim_unicode_whitespace(std::string_view text)
{
    size_t begin = 0;
    while (begin < text.size()) {
        char32_t code;
        size_t const length = decode_at(text, begin, code);
        if (!is_unicode_whitespace(code))
            break;
        begin += length;
    }
    // Goes forward to the end, as the decoder cannot step backwards, and remembers where the last
    // non-blank character stopped. For " a b " begin is 1 and content_end 4, giving "a b".
    // All-blank text leaves both at the end, so the view is empty.
    size_t end = begin;
    size_t content_end = begin;
    while (end < text.size()) {
        char32_t code;
        size_t const length = decode_at(text, end, code);
        end += length;
        if (!is_unicode_whitespace(code))
            content_end = end;
    }
    return text.substr(begin, content_end - begin);
}

// Copies the pattern from left to right in one pass. Inserted values are not scanned again, so
// braces inside them stay as text. If a name is listed twice, the first entry counts.
std::string fill_in(std::string_view pattern, std::initializer_list<std::pair<std::string_view, std::string_view>> values)
{
    std::string filled;
    size_t at = 0;
    while (at < pattern.size()) {
        size_t const open = pattern.find('{', at);
        size_t const close = open == std::string_view::npos ? open : pattern.find('}', open);
        // Without a complete pair of braces ahead, the rest is plain text.
        if (close == std::string_view::npos) {
            filled += pattern.substr(at);
            break;
        }
        std::string_view const name = pattern.substr(open + 1, close - open - 1);
        auto const value = std::ranges::find(values, name, [](auto const& entry) { return entry.first; });
        filled += pattern.substr(at, open - at);
        if (value == values.end()) {
            // Not a place of ours: the brace stays, and the search goes on after it.
            filled += '{';
            // Moving on by one brace lets an inner place still match. With a = x, "{{a}}" first
            // looks up "{a", keeps that brace, then fills "{a}" and ends as "{x}".
            at = open + 1;
            continue;
        }
        filled += value->second;
        at = close + 1;
    }
    return filled;
}

} // namespace lumvexa
