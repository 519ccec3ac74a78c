#pragma once

// The image formats the application names, found from a file's leading bytes or its extension.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace lumvexa::image_core {

enum class ImageFormat {
    Png,
    Jpeg,
    Gif,
    WebP,
    Pnm,
    Tiff,
    Tga,
    Dds,
    Bmp,
    Ico,
    Hdr,
    OpenExr,
    Farbfeld,
    Avif,
    Heif,
    Qoi,
    Pcx,
};

// The upper-case name shown to the user: "PNG", "JPEG", "WEBP", "OPENEXR" ...
[[nodiscard]] std::string_view format_name(ImageFormat);

// How many leading bytes the signature test looks at.
inline constexpr size_t SIGNATURE_BYTES = 16;

// The format whose signature the bytes begin with; nothing when none matches.
[[nodiscard]] std::optional<ImageFormat> format_from_signature(std::span<uint8_t const> head);

// The format that a file name's extension names (any letter case); nothing when none does.
[[nodiscard]] std::optional<ImageFormat> format_from_extension(std::filesystem::path const&);

} // namespace lumvexa::image_core
