#pragma once

// Where a new pin window goes on the primary monitor's work area.

#include "core/enum_text.h"

namespace lumvexa {

enum class PinPosition {
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
    Center,
};

template<>
struct EnumTexts<PinPosition> {
    static constexpr std::array<std::string_view, 5> texts { "top-left", "top-right", "bottom-left", "bottom-right", "center" };
};

} // namespace lumvexa
