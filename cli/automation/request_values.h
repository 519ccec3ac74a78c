#pragma once

// The values that requests of several commands share, the words they are written as, and the
// options every request carries.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumvexa::cli {

enum class AutomationView {
    Fit,
    Actual,
    Center,
};
enum class CompareMode {
    SideBySide,
    Difference,
    Overlay,
};
enum class PinPosition {
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
    Center,
};

// The words of each enumeration, in the order of its values; a command's own enumerations get theirs
// in its file.
template<typename E>
struct EnumWords;

#define LUMVEXA_ENUM_WORDS(E, ...)                                                                       \
    template<>                                                                                           \
    struct EnumWords<E> {                                                                                \
        static constexpr std::array<std::string_view, std::size({ __VA_ARGS__ })> words { __VA_ARGS__ }; \
    };
LUMVEXA_ENUM_WORDS(AutomationView, "fit", "actual", "center")
LUMVEXA_ENUM_WORDS(CompareMode, "side-by-side", "difference", "overlay")
LUMVEXA_ENUM_WORDS(PinPosition, "top-left", "top-right", "bottom-left", "bottom-right", "center")

template<typename E>
[[nodiscard]] constexpr std::string_view word(E value)
{
    return EnumWords<E>::words[static_cast<size_t>(value)];
}

// The value whose word is exactly `text`.
template<typename E>
[[nodiscard]] std::optional<E> from_word(std::string_view text)
{
    auto const& words = EnumWords<E>::words;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == text)
            return static_cast<E>(i);
    }
    return std::nullopt;
}

struct WindowSize {
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(WindowSize const&) const = default;
};

struct AutomationOptions {
    bool json = false;
    bool wait = true;
    bool focus = true;
    std::optional<std::string> output_dir;
    std::optional<std::string> label;
    std::optional<std::string> ack_path; // set only by the request writer
    bool operator==(AutomationOptions const&) const = default;
};

} // namespace lumvexa::cli
