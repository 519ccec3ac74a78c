/*
 * Describes the board command once for the command line, the MCP tool and the request's JSON.
 * parse takes its options out of the invocation one by one, stops at the first error and refuses
 * whatever remains; a BoardRequest it returns therefore has one image source and one of append or
 * replace. submitted then words the answer from that request.
 */
#pragma once

// board: arrange images, listed or from a folder, in Free Compare.

#include "commands/command.h"

#include <vector>

namespace lumvexa::cli {

// After parse, either `images` is filled or `folder` is set, and `append` is the opposite of
// `replace`. An empty `sync_pan` means the option was not given, which differs from off.
struct BoardRequest {
    std::vector<std::string> images;
    std::optional<std::string> folder {};
    uint64_t limit = 9;
    bool append = true;
    bool replace = false;
    std::optional<bool> sync_pan {};
    AutomationView view = AutomationView::Fit;
    bool snapshot = false;
};

template<>
struct Command<BoardRequest> {
    static constexpr std::string_view WORD = "board";
    static constexpr std::string_view SUMMARY = "Arrange images in Free Compare";
    static constexpr bool TAKES_FOCUS = true;
    // Bounds both the list of images and --limit. The too_many_images message spells the number
    // out, so it has to change along with this.
    static constexpr uint64_t MAX_IMAGES = 9;

    static constexpr auto FIELDS = json_fields(JsonField { "images", &BoardRequest::images }, JsonField { "folder", &BoardRequest::folder },
        JsonField { "limit", &BoardRequest::limit }, JsonField { "append", &BoardRequest::append }, JsonField { "replace", &BoardRequest::replace },
        JsonField { "sync_pan", &BoardRequest::sync_pan }, JsonField { "view", &BoardRequest::view },
        JsonField { "snapshot", &BoardRequest::snapshot });

    // Options and bounds repeat what parse takes and enforces; change the two together.
    static constexpr McpArgument ARGUMENTS[] {
        { .key = "images", .value = McpValue::PathList, .option = "--images", .maximum = MAX_IMAGES },
        { .key = "folder", .value = McpValue::Text, .option = "--folder" },
        { .key = "limit", .value = McpValue::Integer, .option = "--limit", .minimum = 1, .maximum = MAX_IMAGES },
        { .key = "append", .value = McpValue::Switch, .option = "--append" },
        { .key = "replace", .value = McpValue::Switch, .option = "--replace" },
        { .key = "sync_pan", .value = McpValue::OnOffWord, .option = "--sync-pan" },
        { .key = "view", .value = McpValue::Text, .option = "--view" },
        { .key = "snapshot", .value = McpValue::Switch, .option = "--snapshot" },
    };
    static constexpr McpTool TOOL { "lumvexa_board", "Arrange images in Free Compare.", ARGUMENTS };

    static Parsed<BoardRequest> parse(CliInvocation& invocation)
    {
        BoardRequest board;
        auto const values = TRY(take_image_list(invocation));
        board.images = TRY(resolve_image_paths(invocation, values));
        board.folder = TRY(take_optional_path(invocation, "--folder", PathKind::Folder));
        // The two sides are equal when both sources are given (false == false) or neither is (true
        // == true). With images alone it is false == true, and parsing goes on.
        if (values.empty() == !board.folder.has_value())
            return cli_error(std::string(WORD), "invalid_arguments", "Pass exactly one of --images or --folder.");
        if (auto limit = TRY(take_option(invocation, "--limit")))
            board.limit = TRY(parse_limit(WORD, *limit, MAX_IMAGES));
        // Nine paths pass and ten fail. The paths are resolved first, so an error from that step
        // is reported ahead of this one.
        if (board.images.size() > MAX_IMAGES)
            return cli_error(std::string(WORD), "too_many_images", "--images accepts at most 9 paths.");
        // Kept just to detect the conflict: appending is the default, so --append alone and
        // neither switch give the same request.
        bool const append = take_switch(invocation, "--append");
        board.replace = take_switch(invocation, "--replace");
        if (append && board.replace)
            return cli_error(std::string(WORD), "invalid_arguments", "Pass only one of --append or --replace.");
        board.append = !board.replace;
        if (auto sync_pan = TRY(take_option(invocation, "--sync-pan")))
            board.sync_pan = TRY(parse_sync_pan(*sync_pan));
        board.view = TRY(take_view(invocation)).value_or(AutomationView::Fit);
        board.snapshot = take_switch(invocation, "--snapshot");
        // Has to come after every take, because an option not yet taken would be refused as
        // unknown.
        TRY(reject_leftover_arguments(invocation, WORD));
        return board;
    }

    // Relies on parse having set a single source. For two listed images the text ends in "with 2
    // image(s)."
    static Submitted submitted(BoardRequest const& board, std::string const&)
    {
        if (board.folder)
            return { "free-compare", "Opened Lumvexa Free Compare from " + display_name(*board.folder) + "." };
        return { "free-compare", "Opened Lumvexa Free Compare with " + std::to_string(board.images.size()) + " image(s)." };
    }
};

} // namespace lumvexa::cli
