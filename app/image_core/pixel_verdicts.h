#pragma once

// What decoding found of a file's pixels, kept by file version: every decode made to show, copy or
// compare a picture tells whether its pixels decode, and whatever asks whether a picture can be shown
// reads that here instead of decoding the file once more. Any thread.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace lumvexa::image_core {

enum class PixelVerdict : uint8_t {
    Whole,
    Damaged,
};

// Verdicts kept; the oldest told is forgotten beyond this.
inline constexpr size_t KEPT_PIXEL_VERDICTS = 4096;

// What changes when a file is written anew: a new version is judged anew.
struct FileVersion {
    uint64_t device { 0 };
    uint64_t inode { 0 };
    int64_t size { 0 };
    int64_t modified_ns { 0 };
    int64_t changed_ns { 0 };

    auto operator<=>(FileVersion const&) const = default;
};

// A decode of the pixels of the file `fd` (not taken) under way, from construction to destruction:
// awaited_verdict of the file's version waits for it. The decode tells the verdict it proved; one
// that proves nothing ends without telling.
class PixelJudging {
public:
    explicit PixelJudging(int fd);
    ~PixelJudging();
    PixelJudging(PixelJudging const&) = delete;
    PixelJudging& operator=(PixelJudging const&) = delete;

    void tell(PixelVerdict);

private:
    std::optional<FileVersion> m_version;
};

// The verdict told of the present version of the file `fd` (not taken); nothing when none was.
[[nodiscard]] std::optional<PixelVerdict> known_verdict(int fd);

// known_verdict, once one is told or no decode of that version is under way. Never asked while holding a
// PixelJudging of the same file: it would wait for itself.
[[nodiscard]] std::optional<PixelVerdict> awaited_verdict(int fd);

} // namespace lumvexa::image_core
