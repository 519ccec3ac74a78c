// The parsers of the commands. Each runs its steps in a fixed order; the first fault ends it.

#include "automation/arguments.h"

namespace lumvexa::cli {

namespace {

// The global options are in the invocation before a command's parser runs, so each parser fills
// only its own body and hands it over by move.
AutomationRequest make_request(CliInvocation const& invocation, RequestBody body)
{
    return AutomationRequest { invocation.options, std::move(body) };
}

// Leftover arguments end the parse with "unknown_argument".
#define REJECT_LEFTOVERS(invocation, command)                               \
    do {                                                                    \
        if (auto leftover = reject_leftover_arguments(invocation, command)) \
            return std::move(*leftover);                                    \
    } while (false)

} // namespace

// Each take_ call removes what it reads from the arguments, so whatever remains at
// REJECT_LEFTOVERS belongs to no option. The order decides which fault is seen: `show pic.png`
// fails on the leftover, not on the missing --image or --folder.
Parsed<AutomationRequest> parse_show_arguments(CliInvocation& invocation)
{
    ShowRequest show;
    show.image = TRY(take_optional_path(invocation, "--image", PathKind::Image));
    show.folder = TRY(take_optional_path(invocation, "--folder", PathKind::Folder));
    show.select = TRY(take_option(invocation, "--select"));
    // The default applies only when --view is absent. A wrong word has already left through TRY.
    show.view = TRY(take_view(invocation)).value_or(AutomationView::Fit);
    if (auto zoom = TRY(take_option(invocation, "--zoom")))
        show.zoom = TRY(parse_zoom(*zoom));
    REJECT_LEFTOVERS(invocation, "show");
    // The two are equal when both or neither are given, so one test covers both mistakes.
    if (show.image.has_value() == show.folder.has_value())
        return cli_error("show", "invalid_arguments", "Pass exactly one of --image or --folder.");
    return make_request(invocation, std::move(show));
}

Parsed<AutomationRequest> parse_compare_arguments(CliInvocation& invocation)
{
    CompareRequest compare;
    // --a is taken and checked before --b, so with two bad paths the error names the first.
    compare.a_path = TRY(take_required_path(invocation, "--a", PathKind::Image, "compare"));
    compare.b_path = TRY(take_required_path(invocation, "--b", PathKind::Image, "compare"));
    compare.mode = TRY(take_mode(invocation)).value_or(CompareMode::SideBySide);
    (void)take_switch(invocation, "--fit"); // always on
    compare.snapshot = take_switch(invocation, "--snapshot");
    compare.board = take_switch(invocation, "--board");
    compare.metrics = take_switch(invocation, "--metrics");
    REJECT_LEFTOVERS(invocation, "compare");
    return make_request(invocation, std::move(compare));
}

// Unlike show, this checks the choice of source before the remaining options and leftovers. A
// wrong number of sources therefore hides a bad --opacity or an unknown argument.
Parsed<AutomationRequest> parse_pin_arguments(CliInvocation& invocation)
{
    PinRequest pin;
    pin.image = TRY(take_optional_path(invocation, "--image", PathKind::Image));
    pin.clipboard = take_switch(invocation, "--clipboard");
    pin.current = take_switch(invocation, "--current");
    // Adding the three flags catches none and several alike: --clipboard with --current gives 2,
    // and no source gives 0.
    if (int(pin.image.has_value()) + int(pin.clipboard) + int(pin.current) != 1)
        return cli_error("pin", "invalid_arguments", "Pass exactly one of --image, --clipboard, or --current.");
    pin.source = TRY(take_word<PinSource>(invocation, "--source", "pin", "invalid_source",
        "--source must be browse, compare-a, compare-b, compare-result, or free-compare."));
    pin.position = TRY(take_word<PinPosition>(invocation, "--position", "pin", "invalid_position",
                           "--position must be top-left, top-right, bottom-left, bottom-right, or center."))
                       .value_or(PinPosition::TopRight);
    // When an option is absent, its field keeps the value PinRequest starts with: no size, opacity
    // 1.0 and always on top.
    if (auto size = TRY(take_option(invocation, "--size")))
        pin.size = TRY(parse_size(*size));
    if (auto opacity = TRY(take_option(invocation, "--opacity")))
        pin.opacity = TRY(parse_opacity(*opacity));
    if (auto on_top = TRY(take_option(invocation, "--always-on-top")))
        pin.always_on_top = TRY(parse_bool_value("pin", "--always-on-top", *on_top));
    REJECT_LEFTOVERS(invocation, "pin");
    return make_request(invocation, std::move(pin));
}

// The checks run in this order: paths, choice of source, limit, number of paths, then append
// against replace. Moving one changes which error the caller gets when several apply.
Parsed<AutomationRequest> parse_board_arguments(CliInvocation& invocation)
{
    static constexpr uint64_t MAX_IMAGES = 9;
    BoardRequest board;
    auto const values = TRY(take_image_list(invocation));
    board.images = TRY(resolve_image_paths(invocation, values));
    board.folder = TRY(take_optional_path(invocation, "--folder", PathKind::Folder));
    // Equal sides mean a wrong choice. With both given, false == false; with neither, true ==
    // true. With --images alone it is false == true, and parsing goes on.
    if (values.empty() == !board.folder.has_value())
        return cli_error("board", "invalid_arguments", "Pass exactly one of --images or --folder.");
    if (auto limit = TRY(take_option(invocation, "--limit")))
        board.limit = TRY(parse_limit("board", *limit, MAX_IMAGES));
    // The count is held against the fixed nine, not against --limit, so three paths with `--limit
    // 2` are accepted.
    if (board.images.size() > MAX_IMAGES)
        return cli_error("board", "too_many_images", "--images accepts at most 9 paths.");
    // append is kept only to detect the clash with --replace. Appending is the default, so
    // --append alone changes nothing, and the request always has exactly one of the two set.
    bool const append = take_switch(invocation, "--append");
    board.replace = take_switch(invocation, "--replace");
    if (append && board.replace)
        return cli_error("board", "invalid_arguments", "Pass only one of --append or --replace.");
    board.append = !board.replace;
    // Three states are kept apart: on, off, and unset when the option is absent.
    if (auto sync_pan = TRY(take_option(invocation, "--sync-pan")))
        board.sync_pan = TRY(parse_sync_pan(*sync_pan));
    board.view = TRY(take_view(invocation)).value_or(AutomationView::Fit);
    board.snapshot = take_switch(invocation, "--snapshot");
    REJECT_LEFTOVERS(invocation, "board");
    return make_request(invocation, std::move(board));
}

// Both folders are required and are read first, --a-dir before --b-dir, so their faults come
// before those of any other option.
Parsed<AutomationRequest> parse_dir_compare_arguments(CliInvocation& invocation)
{
    DirCompareRequest compare;
    compare.a_dir = TRY(take_required_path(invocation, "--a-dir", PathKind::Folder, "dir-compare"));
    compare.b_dir = TRY(take_required_path(invocation, "--b-dir", PathKind::Folder, "dir-compare"));
    compare.pairing = TRY(take_word<DirComparePairing>(invocation, "--pairing", "dir-compare", "invalid_pairing",
                              "--pairing must be sequence, same-name, or normalized-name."))
                          .value_or(DirComparePairing::Sequence);
    compare.start = TRY(take_word<DirCompareStart>(invocation, "--start", "dir-compare", "invalid_start",
                            "--start must be first, largest-diff, first-missing, or first-size-mismatch."))
                        .value_or(DirCompareStart::First);
    compare.mode = TRY(take_mode(invocation)).value_or(CompareMode::SideBySide);
    compare.summary = take_switch(invocation, "--summary");
    compare.snapshot = take_switch(invocation, "--snapshot");
    // UINT64_MAX as maximum leaves zero as the only integer refused. Without the option the limit
    // stays unset.
    if (auto limit = TRY(take_option(invocation, "--limit")))
        compare.limit = TRY(parse_limit("dir-compare", *limit, UINT64_MAX));
    REJECT_LEFTOVERS(invocation, "dir-compare");
    return make_request(invocation, std::move(compare));
}

Parsed<AutomationRequest> parse_snapshot_arguments(CliInvocation& invocation)
{
    SnapshotRequest snapshot;
    snapshot.workspace = TRY(take_word<SnapshotWorkspace>(invocation, "--workspace", "snapshot", "invalid_workspace",
        "--workspace must be browse, compare, free-compare, or pin."));
    snapshot.pin_id = TRY(take_option(invocation, "--pin-id"));
    snapshot.format = TRY(take_word<SnapshotFormat>(invocation, "--format", "snapshot", "invalid_format",
                              "--format only supports png in the first phase."))
                          .value_or(SnapshotFormat::Png);
    if (auto include_ui = TRY(take_option(invocation, "--include-ui")))
        snapshot.include_ui = TRY(parse_bool_value("snapshot", "--include-ui", *include_ui));
    // There is no TRY here: the output is only resolved against the base directory, so a file or
    // folder that does not exist yet is accepted.
    if (auto output = TRY(take_option(invocation, "--output")))
        snapshot.output = resolve_output_path(invocation.base_dir, *output);
    // An unset workspace also differs from Pin, since an empty optional is unequal to any value.
    // `--pin-id p1` alone is therefore refused.
    if (snapshot.pin_id && snapshot.workspace != SnapshotWorkspace::Pin)
        return cli_error("snapshot", "invalid_arguments", "--pin-id can only be used with --workspace pin.");
    REJECT_LEFTOVERS(invocation, "snapshot");
    return make_request(invocation, std::move(snapshot));
}

// The switches and the two settings exclude each other. Everything is taken out first and
// leftovers are rejected, then the combination is judged, so `--toggle now` fails on the extra
// word.
Parsed<AutomationRequest> parse_clipboard_watch_arguments(CliInvocation& invocation)
{
    static constexpr std::array<std::pair<std::string_view, ClipboardWatchAction>, 5> SWITCHES { {
        { "--on", ClipboardWatchAction::On },
        { "--off", ClipboardWatchAction::Off },
        { "--pause", ClipboardWatchAction::Pause },
        { "--resume", ClipboardWatchAction::Resume },
        { "--toggle", ClipboardWatchAction::Toggle },
    } };
    std::vector<ClipboardWatchAction> given;
    // The loop goes on after a hit so that every switch given is removed and counted. Stopping
    // early would leave the second one of `--on --off` to be reported as an unknown argument. One
    // repeated switch counts once.
    for (auto const& [name, action] : SWITCHES) {
        if (take_switch(invocation, name))
            given.push_back(action);
    }
    ClipboardWatchRequest watch;
    watch.shortcut = TRY(take_option(invocation, "--shortcut"));
    // The position stays text because `auto` is allowed here and is not one of the PinPosition
    // words. It is checked further down.
    watch.position = TRY(take_option(invocation, "--position"));
    REJECT_LEFTOVERS(invocation, "clipboard-watch");
    // This tests whether the options were given, not what they hold, so an empty --shortcut also
    // configures.
    bool const configures = watch.shortcut || watch.position;
    if (given.size() > 1)
        return cli_error("clipboard-watch", "invalid_arguments", "Pass only one of --on, --off, --pause, --resume, or --toggle.");
    if (given.size() == 1 && configures)
        return cli_error("clipboard-watch", "invalid_arguments",
            "Use --shortcut/--position without --on/--off/--pause/--resume/--toggle.");
    // A position gets this far only without a switch, so its spelling is judged after the clash
    // above.
    if (watch.position && *watch.position != "auto" && !from_word<PinPosition>(*watch.position))
        return cli_error("clipboard-watch", "invalid_position",
            "--position must be auto, top-left, top-right, bottom-left, bottom-right, or center.");
    if (given.size() == 1) {
        watch.action = given.front();
    } else if (configures) {
        watch.action = ClipboardWatchAction::Configure;
    } else {
        // No switch and no setting: the request would have no action, and there is no default for
        // it.
        return cli_error("clipboard-watch", "missing_argument", "Pass --on, --off, --pause, --resume, --toggle, --shortcut, or --position.");
    }
    return make_request(invocation, std::move(watch));
}

} // namespace lumvexa::cli
