#pragma once

// The automation request that lumvexa-cli writes as a JSON file: its record, the strict reader and
// the compact writer that hands queued requests to the interface.

#include "commands/pin/pin_position.h"
#include "core/enum_text.h"
#include "core/json.h"
#include "core/result.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumvexa {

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

// The one text of each value, in the enumeration's order.
template<>
struct EnumTexts<AutomationView> {
    static constexpr std::array<std::string_view, 3> texts { "fit", "actual", "center" };
};
template<>
struct EnumTexts<CompareMode> {
    static constexpr std::array<std::string_view, 3> texts { "side-by-side", "difference", "overlay" };
};
template<>
struct EnumTexts<PinSource> {
    static constexpr std::array<std::string_view, 5> texts { "browse", "compare-a", "compare-b", "compare-result", "free-compare" };
};
template<>
struct EnumTexts<DirComparePairing> {
    static constexpr std::array<std::string_view, 3> texts { "sequence", "same-name", "normalized-name" };
};
template<>
struct EnumTexts<DirCompareStart> {
    static constexpr std::array<std::string_view, 4> texts { "first", "largest-diff", "first-missing", "first-size-mismatch" };
};
template<>
struct EnumTexts<SnapshotWorkspace> {
    static constexpr std::array<std::string_view, 4> texts { "browse", "compare", "free-compare", "pin" };
};
template<>
struct EnumTexts<SnapshotFormat> {
    static constexpr std::array<std::string_view, 1> texts { "png" };
};
template<>
struct EnumTexts<ClipboardWatchAction> {
    static constexpr std::array<std::string_view, 6> texts { "on", "off", "pause", "resume", "toggle", "configure" };
};

struct AutomationOptions {
    bool json { false };
    bool wait { true };
    bool focus { true };
    std::optional<std::string> output_dir {};
    std::optional<std::string> label {};
    // Where the tool waits for the acknowledgement; absent when nobody waits.
    std::optional<std::string> ack_path;
};

struct WindowSize {
    uint32_t width { 0 };
    uint32_t height { 0 };
};

struct ShowRequest {
    std::optional<std::string> image;
    std::optional<std::string> folder;
    std::optional<std::string> select;
    AutomationView view { AutomationView::Fit };
    std::optional<double> zoom;
};

struct CompareRequest {
    std::string a_path;
    std::string b_path;
    CompareMode mode { CompareMode::SideBySide };
    bool fit { false };
    bool snapshot { false };
    bool board { false };
    bool metrics { false };
};

struct PinRequest {
    std::optional<std::string> image {};
    bool clipboard { false };
    bool current { false };
    std::optional<PinSource> source {};
    PinPosition position { PinPosition::Center };
    std::optional<WindowSize> size {};
    double opacity { 1.0 };
    bool always_on_top { true };
};

struct BoardRequest {
    std::vector<std::string> images;
    std::optional<std::string> folder {};
    uint64_t limit { 0 };
    bool append { false };
    bool replace { false };
    std::optional<bool> sync_pan {};
    AutomationView view { AutomationView::Fit };
    bool snapshot { false };
};

struct DirCompareRequest {
    std::string a_dir;
    std::string b_dir;
    DirComparePairing pairing { DirComparePairing::Sequence };
    DirCompareStart start { DirCompareStart::First };
    CompareMode mode { CompareMode::SideBySide };
    bool summary { false };
    bool snapshot { false };
    std::optional<uint64_t> limit {};
};

struct SnapshotRequest {
    std::optional<SnapshotWorkspace> workspace;
    std::optional<std::string> pin_id {};
    SnapshotFormat format { SnapshotFormat::Png };
    bool include_ui { false };
    std::optional<std::string> output {};
};

struct ClipboardWatchRequest {
    ClipboardWatchAction action { ClipboardWatchAction::On };
    std::optional<std::string> shortcut {};
    std::optional<std::string> position {};
};

// One request: the options every kind carries and the kind with its own members. Plain value; it
// is copied whole when queued or handed to another thread. The variant is the one list of kinds:
// automation_request.cpp describes each (its tag and fields) and derives the rest from this list.
struct AutomationRequest {
    AutomationOptions options;
    std::variant<ShowRequest, CompareRequest, PinRequest, BoardRequest, DirCompareRequest, SnapshotRequest, ClipboardWatchRequest> kind;
};

// The "command" tag of the request's kind, such as "show" or "dir-compare".
[[nodiscard]] std::string_view automation_command_tag(AutomationRequest const&);

// Request files are small; anything larger is refused unread.
inline constexpr size_t MAX_AUTOMATION_REQUEST_BYTES = 1 << 20;

// Reads one request from the bytes of a request file: strict JSON, one object nested at most 127
// deep, then only JSON white space. Fails with a one-line text naming the problem. Any thread.
[[nodiscard]] Result<AutomationRequest> deserialize_automation_request(std::string_view bytes);

// The launch argument that names a request file: lumvexa-cli starts the application with
// `--lumvexa-automation-request PATH`.
inline constexpr std::string_view AUTOMATION_REQUEST_FLAG = "--lumvexa-automation-request";

// The argument after the first automation request flag that has one; nothing when there is none.
// `arguments` starts with the program path.
[[nodiscard]] std::optional<std::string> find_automation_request_path(std::vector<std::string> const& arguments);

// Reads the request file at `path` (used exactly as given): a regular file of at most
// MAX_AUTOMATION_REQUEST_BYTES. A request whose ack_path is anything but the tool's own name
// beside the file (see automation_ack_path_for) is refused, so an acknowledgement is only ever
// written where the request's own tool waits. Every failure writes one line naming the file and
// the reason to standard error. The file is neither changed nor removed. Any thread.
[[nodiscard]] Result<AutomationRequest> parse_automation_request(std::filesystem::path const& path);

// A request file that cannot be taken, as told to the tool that waits for it: its own ACK path,
// the command it names (empty when it names none) and the failure.
struct AutomationRequestRefusal {
    std::filesystem::path ack_path;
    std::string command;
    std::string message;
    std::string error_code;
};

inline constexpr std::string_view UNSUPPORTED_COMMAND_CODE = "unsupported_command";
inline constexpr std::string_view INVALID_REQUEST_CODE = "invalid_request";

// What to answer for the request file at `path`, which failed to parse with `failure`: nothing
// unless the file holds a JSON object (nested to any depth) whose "ack_path" (given once) is the
// file's own ACK path, or is larger than MAX_AUTOMATION_REQUEST_BYTES and names no other ACK path
// nor "wait" false before that limit: it is then answered at its own ACK path. A "command" the
// application does not know is "Unsupported automation command: <command>"; anything else
// "Invalid automation request: <failure>". Reads the file again, never more than the limit. Any
// thread.
[[nodiscard]] std::optional<AutomationRequestRefusal> automation_request_refusal(std::filesystem::path const& path, std::string_view failure);

// The only ACK path a request file may name: the file's name with its extension "json" replaced by
// "ack.json", in the same folder (made absolute against the working folder). Nothing for a file
// whose name does not end in ".json".
[[nodiscard]] std::optional<std::filesystem::path> automation_ack_path_for(std::filesystem::path const& request_path);

// Appends the request's compact JSON object (no white space; members in the file's order;
// ack_path left out when absent) to `out`. Cannot fail.
void serialize_automation_request(AutomationRequest const&, std::string& out);

// The same object as a JSON value, for answers to the interface.
[[nodiscard]] Json automation_request_json(AutomationRequest const&);

} // namespace lumvexa
