#pragma once

// The automation request: what one command asks the application to do, and its request file text.

#include "automation/expected.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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
enum class PinSource {
    Browse,
    CompareA,
    CompareB,
    CompareResult,
    FreeCompare,
};
enum class PinPosition {
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
    Center,
};
enum class DirComparePairing {
    Sequence,
    SameName,
    NormalizedName,
};
enum class DirCompareStart {
    First,
    LargestDiff,
    FirstMissing,
    FirstSizeMismatch,
};
enum class SnapshotWorkspace {
    Browse,
    Compare,
    FreeCompare,
    Pin,
};
enum class SnapshotFormat { Png };
enum class ClipboardWatchAction {
    On,
    Off,
    Pause,
    Resume,
    Toggle,
    Configure,
};

// The words of each enumeration, in the order of its values.
template<typename E>
struct EnumWords;

#define LUMVEXA_ENUM_WORDS(E, ...)                                                                       \
    template<>                                                                                           \
    struct EnumWords<E> {                                                                                \
        static constexpr std::array<std::string_view, std::size({ __VA_ARGS__ })> words { __VA_ARGS__ }; \
    };
LUMVEXA_ENUM_WORDS(AutomationView, "fit", "actual", "center")
LUMVEXA_ENUM_WORDS(CompareMode, "side-by-side", "difference", "overlay")
LUMVEXA_ENUM_WORDS(PinSource, "browse", "compare-a", "compare-b", "compare-result", "free-compare")
LUMVEXA_ENUM_WORDS(PinPosition, "top-left", "top-right", "bottom-left", "bottom-right", "center")
LUMVEXA_ENUM_WORDS(DirComparePairing, "sequence", "same-name", "normalized-name")
LUMVEXA_ENUM_WORDS(DirCompareStart, "first", "largest-diff", "first-missing", "first-size-mismatch")
LUMVEXA_ENUM_WORDS(SnapshotWorkspace, "browse", "compare", "free-compare", "pin")
LUMVEXA_ENUM_WORDS(SnapshotFormat, "png")
LUMVEXA_ENUM_WORDS(ClipboardWatchAction, "on", "off", "pause", "resume", "toggle", "configure")
#undef LUMVEXA_ENUM_WORDS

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

struct ShowRequest {
    std::optional<std::string> image;
    std::optional<std::string> folder;
    std::optional<std::string> select;
    AutomationView view = AutomationView::Fit;
    std::optional<double> zoom;
};

struct CompareRequest {
    std::string a_path;
    std::string b_path;
    CompareMode mode = CompareMode::SideBySide;
    bool fit = true;
    bool snapshot = false;
    bool board = false;
    bool metrics = false;
};

struct PinRequest {
    std::optional<std::string> image;
    bool clipboard = false;
    bool current = false;
    std::optional<PinSource> source;
    PinPosition position = PinPosition::TopRight;
    std::optional<WindowSize> size;
    double opacity = 1.0;
    bool always_on_top = true;
};

struct BoardRequest {
    std::vector<std::string> images;
    std::optional<std::string> folder;
    uint64_t limit = 9;
    bool append = true;
    bool replace = false;
    std::optional<bool> sync_pan;
    AutomationView view = AutomationView::Fit;
    bool snapshot = false;
};

struct DirCompareRequest {
    std::string a_dir;
    std::string b_dir;
    DirComparePairing pairing = DirComparePairing::Sequence;
    DirCompareStart start = DirCompareStart::First;
    CompareMode mode = CompareMode::SideBySide;
    bool summary = false;
    bool snapshot = false;
    std::optional<uint64_t> limit;
};

struct SnapshotRequest {
    std::optional<SnapshotWorkspace> workspace;
    std::optional<std::string> pin_id;
    SnapshotFormat format = SnapshotFormat::Png;
    bool include_ui = true;
    std::optional<std::string> output;
};

struct ClipboardWatchRequest {
    ClipboardWatchAction action = ClipboardWatchAction::Configure;
    std::optional<std::string> shortcut;
    std::optional<std::string> position;
};

// One variant per command, in the order of COMMAND_WORDS.
using RequestBody = std::variant<ShowRequest, CompareRequest, PinRequest, BoardRequest, DirCompareRequest,
    SnapshotRequest, ClipboardWatchRequest>;

inline constexpr std::array<std::string_view, 7> COMMAND_WORDS {
    "show", "compare", "pin", "board", "dir-compare", "snapshot", "clipboard-watch"
};

struct AutomationRequest {
    AutomationOptions options;
    RequestBody body;
};

[[nodiscard]] inline std::string_view command_word(AutomationRequest const& request)
{
    return COMMAND_WORDS[request.body.index()];
}

// The request file's text: pretty JSON, "command", the options ("ack_path" only when present),
// then the command's own members. Fails with the writer's description.
Expected<std::string, std::string> request_text(AutomationRequest const& request);

} // namespace lumvexa::cli
