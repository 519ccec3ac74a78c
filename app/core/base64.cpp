/*
 * Converts bytes to and from padded Base64 with OpenSSL's block functions. Encoding sizes the
 * buffer up front, while decoding first checks length, symbols and leftover bits itself, because
 * the library accepts looser text. A given byte string thus has exactly one text that decodes to
 * it.
 */
#include "core/base64.h"

#include <openssl/evp.h>

namespace lumvexa {

namespace {

int symbol_value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    return c == '+' ? 62 : c == '/' ? 63
                                    : -1;
}

} // namespace

std::string base64_encode(std::string_view bytes)
{
    // Each started group of three bytes takes four symbols: 4 bytes give 8. The encoder also
    // writes a closing NUL, which falls on the string's own terminator.
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    int const length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(length));
    return text;
}

Result<std::string> base64_decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return error("Invalid base64 length " + std::to_string(text.size()));
    size_t padding = 0;
    // The length is a multiple of four here, so text that is not empty has a second last
    // character.
    if (!text.empty() && text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    // Only the counted padding is skipped, so "=" anywhere earlier fails as an invalid symbol.
    for (size_t i = 0; i < text.size() - padding; ++i) {
        if (symbol_value(text[i]) < 0)
            return error("Invalid symbol " + std::to_string(static_cast<unsigned char>(text[i])) + ", offset " + std::to_string(i) + ".");
    }
    // The bits of the last symbol that padding leaves unused must be zero.
    if (padding > 0) {
        size_t const last = text.size() - padding - 1;
        // With two "=" the last symbol carries 2 data bits and 4 unused ones, with one "=" 4 and
        // 2. In "Zm9vYh==" the "h" is 33, and 33 & 15 is 1, so it is refused; "g" is 32 and
        // passes.
        int const unused_mask = padding == 2 ? 0x0F : 0x03;
        if (symbol_value(text[last]) & unused_mask)
            return error("Invalid last symbol " + std::to_string(static_cast<unsigned char>(text[last])) + ", offset " + std::to_string(last) + ".");
    }
    std::string bytes(text.size() / 4 * 3, '\0');
    int const length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()), reinterpret_cast<unsigned char const*>(text.data()), static_cast<int>(text.size()));
    if (length < 0)
        return error("Invalid base64 text");
    // The decoder counts padding as zero bytes: "Zm9vYg==" gives 6, less 2 leaves the 4 bytes of
    // "foob".
    bytes.resize(static_cast<size_t>(length) - padding);
    return bytes;
}

} // namespace lumvexa
