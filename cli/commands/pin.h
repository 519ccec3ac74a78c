/*
 * Builds a request to pin one picture, taken from a file, the clipboard or what is on view, along
 * with the window's place, size, opacity and stacking. The three origins exclude each other; parse
 * enforces that once, and submitted relies on it when choosing its sentence. Unlike the compare
 * commands, this one is marked as not taking focus, so pinning does not pull the user away from
 * other work.
 */
#pragma once

// pin: pin an image, the clipboard image or the current view in a window of its own.

#include "commands/command.h"

namespace lumvexa::cli {

enum class PinSource {
    Browse,
    CompareA,
    CompareB,
    CompareResult,
    FreeCompare,
};
LUMVEXA_ENUM_WORDS(PinSource, "browse", "compare-a", "compare-b", "compare-result", "free-compare")

struct PinRequest {
    std::optional<std::string> image;
    bool clipboard = false;
    bool current = false;
    // Has no default, so the request records whether --source was given at all.
    std::optional<PinSource> source {};
    PinPosition position = PinPosition::TopRight;
    std::optional<WindowSize> size {};
    double opacity = 1.0;
    // Being true by default, this needs a BoolWord argument: a Switch adds no option for false, so
    // an MCP client could not turn it off with one.
    bool always_on_top = true;
};

template<>
struct Command<PinRequest> {
    static constexpr std::string_view WORD = "pin";
    static constexpr std::string_view SUMMARY = "Pin an image, clipboard image, or current view";
    static constexpr bool TAKES_FOCUS = false;

    static constexpr auto FIELDS = json_fields(JsonField { "image", &PinRequest::image }, JsonField { "clipboard", &PinRequest::clipboard },
        JsonField { "current", &PinRequest::current }, JsonField { "source", &PinRequest::source }, JsonField { "position", &PinRequest::position },
        JsonField { "size", &PinRequest::size }, JsonField { "opacity", &PinRequest::opacity },
        JsonField { "always_on_top", &PinRequest::always_on_top });

    static constexpr McpArgument ARGUMENTS[] {
        { .key = "image", .value = McpValue::Text, .option = "--image" },
        { .key = "clipboard", .value = McpValue::Switch, .option = "--clipboard" },
        { .key = "current", .value = McpValue::Switch, .option = "--current" },
        { .key = "source", .value = McpValue::Text, .option = "--source" },
        { .key = "position", .value = McpValue::Text, .option = "--position" },
        { .key = "size", .value = McpValue::Text, .option = "--size" },
        { .key = "opacity", .value = McpValue::Number, .option = "--opacity" },
        { .key = "always_on_top", .value = McpValue::BoolWord, .option = "--always-on-top" },
    };
    static constexpr McpTool TOOL { "lumvexa_pin", "Pin an image, clipboard image, or current Lumvexa view.", ARGUMENTS };

    static Parsed<PinRequest> parse(CliInvocation& invocation)
    {
        PinRequest pin;
        pin.image = TRY(take_optional_path(invocation, "--image", PathKind::Image));
        pin.clipboard = take_switch(invocation, "--clipboard");
        pin.current = take_switch(invocation, "--current");
        // Each bool counts as 0 or 1, so the sum is the number of origins named: --image with
        // --clipboard gives 2, none of them gives 0, and both are refused. Because the test stands
        // here, its error comes ahead of one for a bad --size or --opacity.
        if (int(pin.image.has_value()) + int(pin.clipboard) + int(pin.current) != 1)
            return cli_error(std::string(WORD), "invalid_arguments", "Pass exactly one of --image, --clipboard, or --current.");
        pin.source = TRY(take_word<PinSource>(invocation, "--source", WORD, "invalid_source",
            "--source must be browse, compare-a, compare-b, compare-result, or free-compare."));
        pin.position = TRY(take_word<PinPosition>(invocation, "--position", WORD, "invalid_position",
                               "--position must be top-left, top-right, bottom-left, bottom-right, or center."))
                           .value_or(PinPosition::TopRight);
        // The options from here on overwrite a member only when present, so without them size
        // stays empty, opacity stays 1.0 and the window stays on top.
        if (auto size = TRY(take_option(invocation, "--size")))
            pin.size = TRY(parse_size(*size));
        if (auto opacity = TRY(take_option(invocation, "--opacity")))
            pin.opacity = TRY(parse_opacity(*opacity));
        if (auto on_top = TRY(take_option(invocation, "--always-on-top")))
            pin.always_on_top = TRY(parse_bool_value(WORD, "--always-on-top", *on_top));
        TRY(reject_leftover_arguments(invocation, WORD));
        return pin;
    }

    static Submitted submitted(PinRequest const& pin, std::string const&)
    {
        // Tests for an image, then the clipboard, and takes the current view as what remains,
        // which holds for requests from parse because exactly one of the three is set there.
        if (pin.image)
            return { "pin", "Pinned " + display_name(*pin.image) + " in Lumvexa." };
        if (pin.clipboard)
            return { "pin", "Pinned the clipboard image in Lumvexa." };
        return { "pin", "Pinned the current Lumvexa view." };
    }
};

} // namespace lumvexa::cli
