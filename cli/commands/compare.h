/*
 * Turns two image paths and a few options into a CompareRequest, and describes that request to the
 * command line, the MCP tool list and the request file. An MCP call is first rewritten as options
 * through ARGUMENTS, so both entrances pass through parse and share its checks. The filled request
 * then travels by way of FIELDS, and submitted words the answer when nobody waits.
 */
#pragma once

// compare: open two images in Folder Compare.

#include "commands/command.h"

namespace lumvexa::cli {

struct CompareRequest {
    std::string a_path;
    std::string b_path;
    CompareMode mode = CompareMode::SideBySide;
    // Stays true in a parsed request: parse consumes --fit but leaves this default alone, and the
    // MCP rows do not offer it.
    bool fit = true;
    bool snapshot = false;
    bool board = false;
    bool metrics = false;
};

template<>
struct Command<CompareRequest> {
    static constexpr std::string_view WORD = "compare";
    static constexpr std::string_view SUMMARY = "Compare two images";
    static constexpr bool TAKES_FOCUS = true;

    static constexpr auto FIELDS = json_fields(JsonField { "a_path", &CompareRequest::a_path }, JsonField { "b_path", &CompareRequest::b_path },
        JsonField { "mode", &CompareRequest::mode }, JsonField { "fit", &CompareRequest::fit }, JsonField { "snapshot", &CompareRequest::snapshot },
        JsonField { "board", &CompareRequest::board }, JsonField { "metrics", &CompareRequest::metrics });

    // The keys differ from the request file's: an argument a of x.png becomes --a x.png, which
    // parse stores in a_path.
    static constexpr McpArgument ARGUMENTS[] {
        { .key = "a", .value = McpValue::Text, .option = "--a", .required = true },
        { .key = "b", .value = McpValue::Text, .option = "--b", .required = true },
        { .key = "mode", .value = McpValue::Text, .option = "--mode", .words = EnumWords<CompareMode>::words },
        { .key = "snapshot", .value = McpValue::Switch, .option = "--snapshot" },
        { .key = "board", .value = McpValue::Switch, .option = "--board" },
        { .key = "metrics", .value = McpValue::Switch, .option = "--metrics" },
    };
    static constexpr McpTool TOOL { "lumvexa_compare", "Open two images in Folder Compare.", ARGUMENTS };

    static Parsed<CompareRequest> parse(CliInvocation& invocation)
    {
        CompareRequest compare;
        compare.a_path = TRY(take_required_path(invocation, "--a", PathKind::Image, WORD));
        compare.b_path = TRY(take_required_path(invocation, "--b", PathKind::Image, WORD));
        compare.mode = TRY(take_mode(invocation)).value_or(CompareMode::SideBySide);
        (void)take_switch(invocation, "--fit"); // always on
        compare.snapshot = take_switch(invocation, "--snapshot");
        compare.board = take_switch(invocation, "--board");
        compare.metrics = take_switch(invocation, "--metrics");
        // Must follow the take calls, --fit included, since an option they have not consumed
        // counts as a leftover and fails the command.
        TRY(reject_leftover_arguments(invocation, WORD));
        return compare;
    }

    static Submitted submitted(CompareRequest const& compare, std::string const&)
    {
        return { "compare", "Opened Lumvexa Folder Compare for " + display_name(compare.a_path) + " and " + display_name(compare.b_path) + " in " + std::string(word(compare.mode)) + " mode." };
    }
};

} // namespace lumvexa::cli
