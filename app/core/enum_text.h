#pragma once

// The one text of each value of an enumeration, for enumerations whose texts are part of a file
// format or a command: specialise EnumTexts<E> with the texts in the enumeration's order.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace lumvexa {

template<typename E>
struct EnumTexts;

template<typename E>
[[nodiscard]] constexpr std::string_view enum_text(E value)
{
    return EnumTexts<E>::texts[static_cast<size_t>(value)];
}

// Matches byte for byte; letter case counts.
template<typename E>
[[nodiscard]] constexpr std::optional<E> enum_from_text(std::string_view text)
{
    auto const& texts = EnumTexts<E>::texts;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == text)
            return static_cast<E>(i);
    }
    return std::nullopt;
}

} // namespace lumvexa
