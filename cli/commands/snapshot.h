/*
 * Builds a request to export a picture of a workspace, optionally of one particular pin. parse
 * resolves the output path and ties the pin id to the pin workspace before the request leaves the
 * tool. Since the export happens elsewhere, submitted can only say that the request was handed
 * over and by which file.
 */
#pragma once

// snapshot: export a picture of the current visual workspace.

#include "commands/command.h"

namespace lumvexa::cli {

enum class SnapshotWorkspace {
    Browse,
    Compare,
    FreeCompare,
    Pin,
};
enum class SnapshotFormat { Png };
LUMVEXA_ENUM_WORDS(SnapshotWorkspace, "browse", "compare", "free-compare", "pin")
LUMVEXA_ENUM_WORDS(SnapshotFormat, "png")

struct SnapshotRequest {
    std::optional<SnapshotWorkspace> workspace;
    std::optional<std::string> pin_id {};
    SnapshotFormat format = SnapshotFormat::Png;
    // Offered to MCP clients as a BoolWord because the default is true: a Switch could only ask
    // for what is already set.
    bool include_ui = true;
    std::optional<std::string> output {};
};

template<>
struct Command<SnapshotRequest> {
    static constexpr std::string_view WORD = "snapshot";
    static constexpr std::string_view SUMMARY = "Export the current visual workspace";
    static constexpr bool TAKES_FOCUS = true;

    static constexpr auto FIELDS = json_fields(JsonField { "workspace", &SnapshotRequest::workspace },
        JsonField { "pin_id", &SnapshotRequest::pin_id }, JsonField { "format", &SnapshotRequest::format },
        JsonField { "include_ui", &SnapshotRequest::include_ui }, JsonField { "output", &SnapshotRequest::output });

    static constexpr McpArgument ARGUMENTS[] {
        { .key = "workspace", .value = McpValue::Text, .option = "--workspace" },
        { .key = "pin_id", .value = McpValue::Text, .option = "--pin-id" },
        { .key = "include_ui", .value = McpValue::BoolWord, .option = "--include-ui" },
        { .key = "output", .value = McpValue::Text, .option = "--output" },
    };
    static constexpr McpTool TOOL { "lumvexa_snapshot", "Export the current Lumvexa visual workspace.", ARGUMENTS };

    static Parsed<SnapshotRequest> parse(CliInvocation& invocation)
    {
        SnapshotRequest snapshot;
        // No value_or here: without --workspace the member stays empty, and submitted reports no
        // workspace instead of naming one.
        snapshot.workspace = TRY(take_word<SnapshotWorkspace>(invocation, "--workspace", WORD, "invalid_workspace",
            "--workspace must be browse, compare, free-compare, or pin."));
        snapshot.pin_id = TRY(take_option(invocation, "--pin-id"));
        snapshot.format = TRY(take_word<SnapshotFormat>(invocation, "--format", WORD, "invalid_format",
                                  "--format only supports png in the first phase."))
                              .value_or(SnapshotFormat::Png);
        if (auto include_ui = TRY(take_option(invocation, "--include-ui")))
            snapshot.include_ui = TRY(parse_bool_value(WORD, "--include-ui", *include_ui));
        // Resolved here, while the invocation's base directory is known, so a relative output does
        // not depend on the working directory of whoever carries out the request.
        if (auto output = TRY(take_option(invocation, "--output")))
            snapshot.output = resolve_output_path(invocation.base_dir, *output);
        // An empty optional is unequal to every value, so --pin-id without --workspace is refused
        // just like --pin-id with --workspace compare; only an explicit pin passes.
        if (snapshot.pin_id && snapshot.workspace != SnapshotWorkspace::Pin)
            return cli_error(std::string(WORD), "invalid_arguments", "--pin-id can only be used with --workspace pin.");
        TRY(reject_leftover_arguments(invocation, WORD));
        return snapshot;
    }

    static Submitted submitted(SnapshotRequest const& snapshot, std::string const& request_path)
    {
        std::optional<std::string> workspace;
        if (snapshot.workspace)
            workspace = std::string(word(*snapshot.workspace));
        // A file path may hold bytes that are not UTF-8, so it is converted before it becomes part
        // of a message that can end up in JSON.
        return { workspace, "Submitted Lumvexa snapshot request via " + lossy_utf8(request_path) + "." };
    }
};

} // namespace lumvexa::cli
