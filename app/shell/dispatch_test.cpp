/*
 * Checks how a command name and its JSON arguments turn into an answer: dispatch_command looks the
 * name up, and the outcome comes back through the callback that a Reply holds. The uniqueness
 * check walks the command table itself, so it covers new entries without an edit here. The
 * argument check covers only names also listed in the key map. Callbacks write to local variables
 * by reference, and those must be declared before the Reply, because an unsent Reply still calls
 * its callback when it is destroyed.
 */
#include "shell/dispatch.h"

#include "command_interface/app.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>

namespace lumvexa {
namespace {

// Lookup is exact: a different case, a trailing space and an empty name all miss. On a miss
// dispatch_command returns false and leaves the reply unsent, so the caller still owes the answer
// and can send its own not-found text.
TEST(Dispatch, UnknownNamesAreLeftToTheBridge)
{
    App app;
    for (auto const* name : { "Scan_Folder", "scan_folder ", "", "no_such_command" }) {
        std::string answer;
        Reply reply([&](Result<Json> result) { answer = result ? result->dump() : result.error(); });
        EXPECT_FALSE(dispatch_command(app, name, Json::object(), "main", reply));
        EXPECT_FALSE(reply.sent());
        reply.send(error(command_not_found_text(name)));
        EXPECT_EQ(answer, "Command " + std::string(name) + " not found");
    }
}

TEST(Dispatch, EveryNameIsFoundOnce)
{
    auto const table = command_table();
    std::set<std::string_view> names;
    for (auto const& command : table) {
        EXPECT_TRUE(names.insert(command.name).second) << command.name;
        // Compares the function itself, so a lookup that lands on another entry fails even when
        // that entry looks similar.
        EXPECT_EQ(find_command(command.name)->body, command.body);
    }
}

// The first argument key each command decodes, in the order the command table gives; commands that
// take no argument are absent.
std::map<std::string_view, std::string_view> const FIRST_ARGUMENT_KEYS = {
    { "scan_folder", "folder" },
    { "scan_compare_folder", "folder" },
    { "scan_tree_children", "folder" },
    { "get_parent_folder", "folder" },
    { "register_security_scoped_path", "path" },
    { "classify_external_paths", "paths" },
    { "list_images_in_folders", "folders" },
    { "save_app_state", "state" },
    { "add_history", "category" },
    { "clear_history", "category" },
    { "get_folder_position", "category" },
    { "set_folder_position", "category" },
    { "set_last_image", "category" },
    { "open_external_url", "url" },
    { "get_metadata", "path" },
    { "get_file_identity", "path" },
    { "load_local_multi_image", "path" },
    { "get_thumbnail_path", "path" },
    { "get_thumbnail_data_url", "path" },
    { "save_image_transform", "path" },
    { "prepare_compare_pair", "pathA" },
    { "cancel_compare_job", "jobId" },
    { "set_clipboard_auto_pin_enabled", "enabled" },
    { "set_clipboard_auto_pin_paused", "paused" },
    { "set_clipboard_auto_pin_shortcut", "shortcut" },
    { "set_clipboard_auto_pin_position", "position" },
    { "get_pin_session", "pinId" },
    { "save_pin_snapshot", "pinId" },
    { "delete_pin_snapshot", "path" },
    { "delete_pin_session", "pinId" },
    { "create_pin_controls_window", "pinId" },
    { "update_pin_controls_layout", "pinId" },
    { "start_pin_controls_monitor", "pinId" },
    { "stop_pin_controls_monitor", "pinId" },
    { "set_pin_interaction_state", "pinId" },
    { "set_pin_controls_enabled", "pinId" },
    { "start_pin_content_drag", "pinId" },
    { "set_pin_window_opacity", "pinId" },
    { "configure_pin_content_window", "pinId" },
    { "complete_automation_request", "ackPath" },
    { "set_agent_integration_enabled", "enabled" },
    { "create_agent_pairing", "name" },
    { "revoke_paired_agent", "id" },
    { "authorize_agent_directory", "path" },
    { "remove_agent_authorized_directory", "path" },
};

// Passes an empty object, so decoding stops at the first required key: open_external_url must
// answer "command open_external_url missing required key url". The App gets no services here, so
// the error has to come before a body needs one.
TEST(Dispatch, AnEmptyCallNamesTheFirstArgumentKeyMissing)
{
    for (auto const& command : command_table()) {
        auto const key = FIRST_ARGUMENT_KEYS.find(command.name);
        if (key == FIRST_ARGUMENT_KEYS.end())
            continue;
        App app;
        std::optional<Result<Json>> answer;
        Reply reply([&](Result<Json> result) { answer = std::move(result); });
        ASSERT_TRUE(dispatch_command(app, command.name, Json::object(), "main", reply));
        // The answer is read as soon as dispatch returns, so it must have been sent by then, even
        // for a command marked for the blocking pool.
        ASSERT_TRUE(answer) << command.name;
        ASSERT_FALSE(*answer) << command.name;
        EXPECT_EQ(answer->error(), "command " + std::string(command.name) + " missing required key " + std::string(key->second));
    }
}

TEST(Reply, AnswersExactlyOnce)
{
    int answers = 0;
    std::string last;
    {
        Reply reply([&](Result<Json> answer) {
            ++answers;
            last = answer ? answer->dump() : answer.error();
        });
        // The second send is ignored, so the first value stays. The inner block then destroys the
        // Reply before the count is read, which shows that destruction adds no further answer once
        // one was sent.
        reply.send(Json(1));
        reply.send(Json(2));
    }
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(last, "1");
    {
        // Destroyed without a send, the Reply answers with an error, so a caller is not left
        // waiting. The callback reads error() directly because no value can arrive here.
        Reply dropped([&](Result<Json> answer) { last = answer.error(); });
    }
    EXPECT_EQ(last, "no answer was produced");
}

} // namespace
} // namespace lumvexa
