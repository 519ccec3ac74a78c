#include "shell/dispatch.h"

#include "command_interface/app.h"

#include <gtest/gtest.h>
#include <set>

namespace lumvexa {
namespace {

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
        EXPECT_EQ(find_command(command.name)->body, command.body);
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
        reply.send(Json(1));
        reply.send(Json(2));
    }
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(last, "1");
    {
        Reply dropped([&](Result<Json> answer) { last = answer.error(); });
    }
    EXPECT_EQ(last, "no answer was produced");
}

} // namespace
} // namespace lumvexa
