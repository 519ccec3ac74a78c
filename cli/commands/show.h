/*
 * Builds a request to open one image or one folder, with an optional selection, view and zoom.
 * parse reads the options one by one, refuses leftovers, and only then checks that the two targets
 * were not combined or both left out. The target also decides which workspace submitted reports,
 * so the caller learns where to look without waiting for the application.
 */
#pragma once

// show: open an image (in Free Compare) or a folder (in Browse).

#include "commands/command.h"

namespace lumvexa::cli {

struct ShowRequest {
    std::optional<std::string> image;
    std::optional<std::string> folder;
    std::optional<std::string> select;
    AutomationView view = AutomationView::Fit;
    // Independent of view: when --zoom is absent this stays empty while view still falls back to
    // Fit.
    std::optional<double> zoom;
};

template<>
struct Command<ShowRequest> {
    static constexpr std::string_view WORD = "show";
    static constexpr std::string_view SUMMARY = "Open an image or folder";
    static constexpr bool TAKES_FOCUS = true;

    static constexpr auto FIELDS = json_fields(JsonField { "image", &ShowRequest::image }, JsonField { "folder", &ShowRequest::folder },
        JsonField { "select", &ShowRequest::select }, JsonField { "view", &ShowRequest::view }, JsonField { "zoom", &ShowRequest::zoom });

    static constexpr McpArgument ARGUMENTS[] {
        { .key = "image", .value = McpValue::Text, .option = "--image" },
        { .key = "folder", .value = McpValue::Text, .option = "--folder" },
        { .key = "select", .value = McpValue::Text, .option = "--select" },
        { .key = "view", .value = McpValue::Text, .option = "--view", .words = EnumWords<AutomationView>::words },
        { .key = "zoom", .value = McpValue::Number, .option = "--zoom" },
    };
    static constexpr McpTool TOOL { "lumvexa_show", "Open an image or folder in Lumvexa.", ARGUMENTS };

    static Parsed<ShowRequest> parse(CliInvocation& invocation)
    {
        ShowRequest show;
        show.image = TRY(take_optional_path(invocation, "--image", PathKind::Image));
        show.folder = TRY(take_optional_path(invocation, "--folder", PathKind::Folder));
        // Taken as plain text, while image and folder go through the path reader with the kind of
        // path they expect.
        show.select = TRY(take_option(invocation, "--select"));
        show.view = TRY(take_view(invocation)).value_or(AutomationView::Fit);
        if (auto zoom = TRY(take_option(invocation, "--zoom")))
            show.zoom = TRY(parse_zoom(*zoom));
        // Runs before the target check, so a misspelt --image is reported as a leftover option and
        // not as a missing target.
        TRY(reject_leftover_arguments(invocation, WORD));
        // Equal answers mean both or neither were given: true == true and false == false are
        // refused, and one of each passes.
        if (show.image.has_value() == show.folder.has_value())
            return cli_error(std::string(WORD), "invalid_arguments", "Pass exactly one of --image or --folder.");
        return show;
    }

    static Submitted submitted(ShowRequest const& show, std::string const&)
    {
        if (show.image)
            return { "free-compare", "Opened Lumvexa Free Compare for " + display_name(*show.image) + "." };
        if (show.folder)
            return { "browse", "Opened Lumvexa Browse for " + display_name(*show.folder) + "." };
        return { "browse", "Opened Lumvexa Browse." };
    }
};

} // namespace lumvexa::cli
