/*
 * Puts the pin functions within reach as commands: a handler reads its arguments from the call,
 * passes them on and turns the outcome into JSON. Arguments are read before the work starts, so a
 * missing or malformed one stops a command with nothing changed. Functions that give back a
 * Result<void> go through answer, so their success is null; others answer a value, or null without
 * an outcome to report. The table at the end ties the handlers to their command names and to how
 * they run.
 */
#include "commands/pin/pin_commands.h"

#include "command_interface/app.h"
#include "commands/pin/pin_controls_monitor.h"
#include "commands/pin/pin_session.h"
#include "commands/pin/pin_windows.h"

namespace lumvexa {

namespace {

// Answers null, or the failure text.
Result<Json> answer(Result<void> done)
{
    if (!done)
        return done.release_error();
    return Json(nullptr);
}

// "full", "compact" or "minimal", also as an object with that word as its only key and null.
ControlsMode controls_mode(Args const& args)
{
    Json const value = args.required<Json>("controlsMode");
    std::string word;
    if (value.is_string())
        word = value.get<std::string>();
    else if (value.is_object() && value.size() == 1 && value.begin().value().is_null())
        word = value.begin().key();
    if (auto const mode = enum_from_text<ControlsMode>(word))
        return *mode;
    // args.fail must not come back, as no return follows. An unknown string is told as an unknown
    // variant; another value, even {"tiny": null}, is told as a wrong type.
    args.fail("controlsMode", value.is_string() ? "unknown variant `" + word + "`, expected one of `full`, `compact`, `minimal`" : invalid_type_message(value, "one of `full`, `compact`, `minimal`"));
}

Result<Json> get_pin_session(CommandCall const& call)
{
    // TRY passes a failed read on as the command's error, while a session that is not there is a
    // success answering null.
    auto const session = TRY(read_pin_session(call.args.required<std::string>("pinId")));
    if (!session)
        return Json(nullptr);
    // Goes through text and back, so the answer is a Json whatever JSON type pin_session_json
    // builds.
    return Json::parse(pin_session_json(*session).dump());
}

Result<Json> delete_pin_session_command(CommandCall const& call)
{
    // No outcome is reported: the answer is null whether or not there was a session to delete.
    delete_pin_session(call.args.required<std::string>("pinId"));
    return Json(nullptr);
}

Result<Json> save_pin_snapshot_command(CommandCall const& call)
{
    auto const pin_id = call.args.required<std::string>("pinId");
    auto const data_url = call.args.required<std::string>("dataUrl");
    return Json(TRY(save_pin_snapshot(pin_id, data_url)));
}

Result<Json> delete_pin_snapshot_command(CommandCall const& call)
{
    delete_pin_snapshot(call.args.required<std::string>("path"));
    return Json(nullptr);
}

Result<Json> configure_pin_content_window_command(CommandCall const& call)
{
    return answer(configure_pin_content_window(call.app, call.args.required<std::string>("pinId")));
}

Result<Json> set_pin_window_opacity_command(CommandCall const& call)
{
    auto const pin_id = call.args.required<std::string>("pinId");
    auto const opacity = call.args.required<double>("opacity");
    return answer(set_pin_window_opacity(call.app, pin_id, opacity));
}

Result<Json> prepare_pin_window_close_command(CommandCall const& call)
{
    prepare_pin_window_close(call.app);
    return Json(nullptr);
}

Result<Json> create_pin_controls_window(CommandCall const& call)
{
    auto pin_id = call.args.required<std::string>("pinId");
    // Checked before anything is scheduled, so a bad mode leaves no window behind.
    auto const mode = controls_mode(call.args);
    bool const always_on_top = call.args.required<bool>("alwaysOnTop");
    // Gives no result to pass on: null means the request was taken, not that the window exists.
    schedule_pin_controls_window(call.app, std::move(pin_id), mode, always_on_top);
    return Json(nullptr);
}

Result<Json> update_pin_controls_layout(CommandCall const& call)
{
    auto const pin_id = call.args.required<std::string>("pinId");
    auto const mode = controls_mode(call.args);
    auto const pin_label = TRY(pin_window_label(pin_id));
    // Both labels come from the same pin id, and a failure for either ends the command before a
    // resize.
    auto const controls_label = TRY(pin_controls_window_label(pin_id));
    return answer(resize_pin_controls_window(call.app, pin_label, controls_label, mode, pin_controls_shown(call.app, pin_id)));
}

Result<Json> start_pin_controls_monitor_command(CommandCall const& call)
{
    auto const pin_id = call.args.required<std::string>("pinId");
    auto const delay = call.args.required<uint64_t>("contentHideDelayMs");
    return answer(start_pin_controls_monitor(call.app, pin_id, delay));
}

Result<Json> stop_pin_controls_monitor_command(CommandCall const& call)
{
    return answer(stop_pin_controls_monitor(call.app, call.args.required<std::string>("pinId")));
}

Result<Json> set_pin_interaction_state_command(CommandCall const& call)
{
    auto const& args = call.args;
    auto const pin_id = args.required<std::string>("pinId");
    // Handed on as plain text; unlike the controls mode and the edge it is not checked here, so an
    // unknown word goes to set_pin_interaction_state.
    auto const mode = args.required<std::string>("interactionMode");
    bool const can_pan = args.required<bool>("canPan");
    bool const panning = args.required<bool>("isImagePanning");
    return answer(set_pin_interaction_state(call.app, pin_id, mode, can_pan, panning));
}

Result<Json> set_pin_controls_enabled_command(CommandCall const& call)
{
    auto const& args = call.args;
    auto const pin_id = args.required<std::string>("pinId");
    bool const enabled = args.required<bool>("enabled");
    auto const delay = args.required<uint64_t>("contentHideDelayMs");
    return answer(set_pin_controls_enabled(call.app, pin_id, enabled, delay));
}

Result<Json> start_pin_content_drag_command(CommandCall const& call)
{
    return answer(start_pin_content_drag(call.app, call.args.required<std::string>("pinId")));
}

Result<Json> start_pin_edge_drag_command(CommandCall const& call)
{
    auto const pin_id = call.args.required<std::string>("pinId");
    auto const word = call.args.required<std::string>("edge");
    auto const edge = enum_from_text<WindowEdge>(word);
    // args.fail has to end the handler, as *edge is read right after and holds nothing for an
    // unknown word.
    if (!edge)
        call.args.fail("edge", "unknown variant `" + word + "`, expected one of `top`, `bottom`, `left`, `right`, `top-left`, `top-right`, `bottom-left`, `bottom-right`");
    return answer(start_pin_edge_drag(call.app, pin_id, *edge));
}

// A handler is reached through its row here, as the functions are private to this code. Rows that
// work on windows run in the call itself; reading a session goes to the blocking pool, and
// deleting or saving runs as an async task.
constexpr CommandSpec COMMANDS[] = {
    { "get_pin_session", Runs::BlockingPool, get_pin_session },
    { "delete_pin_session", Runs::AsyncTask, delete_pin_session_command },
    { "save_pin_snapshot", Runs::AsyncTask, save_pin_snapshot_command },
    { "delete_pin_snapshot", Runs::AsyncTask, delete_pin_snapshot_command },
    { "configure_pin_content_window", Runs::InCall, configure_pin_content_window_command },
    { "set_pin_window_opacity", Runs::InCall, set_pin_window_opacity_command },
    { "prepare_pin_window_close", Runs::InCall, prepare_pin_window_close_command },
    { "create_pin_controls_window", Runs::InCall, create_pin_controls_window },
    { "update_pin_controls_layout", Runs::InCall, update_pin_controls_layout },
    { "start_pin_controls_monitor", Runs::InCall, start_pin_controls_monitor_command },
    { "stop_pin_controls_monitor", Runs::InCall, stop_pin_controls_monitor_command },
    { "set_pin_interaction_state", Runs::InCall, set_pin_interaction_state_command },
    { "set_pin_controls_enabled", Runs::InCall, set_pin_controls_enabled_command },
    { "start_pin_content_drag", Runs::InCall, start_pin_content_drag_command },
    { "start_pin_edge_drag", Runs::InCall, start_pin_edge_drag_command },
};

} // namespace

// The span points at a constant table that lives as long as the program, so callers may keep it.
std::span<CommandSpec const> pin_commands()
{
    return COMMANDS;
}

} // namespace lumvexa
