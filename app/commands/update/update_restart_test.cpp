#include "commands/update/update_restart.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

using namespace std::chrono_literals;
using testing::read_text;
using testing::TempDir;
using testing::write_program;

TEST(FinishUpdate, KeepsTheNewProgramThatCameUpAndPutsBackTheFormerOneOtherwise)
{
    // The former program notes what it was told when it is started again.
    std::string const former = "#!/bin/sh\nprintf '%s' \"${LUMVEXA_UNDONE_UPDATE-none}\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.told\"\n";
    struct Case {
        std::string_view name;
        std::string new_program;
        std::chrono::milliseconds limit;
        // Empty: the new program stays; else what the former program, put back, is told.
        std::string told;
    };
    for (auto const& [name, new_program, limit, told] : std::initializer_list<Case> {
             { "comes up", "printf 1 >&$LUMVEXA_READY_FD", 60s, "" },
             { "ends with a failure", "echo 'cannot open the display' >&2; exit 1", 60s, R"({"version":"1.4.0","outcome":"ended","status":1})" },
             { "stays silent", "exec sleep 30", 300ms, R"({"version":"1.4.0","outcome":"silent","status":0})" },
             { "does not start", "", 60s, R"({"version":"1.4.0","outcome":"ended","status":127})" },
         }) {
        TempDir folder;
        fs::path const program = folder / "lumvexa";
        fs::path const previous = folder / "lumvexa.previous";
        std::string const installed = new_program.empty() ? "not a program" : "#!/bin/sh\n" + new_program + "\n";
        write_program(program, installed);
        write_program(previous, former);
        EXPECT_EQ(finish_update(program, previous, "1.4.0", limit), 0) << name;
        EXPECT_FALSE(fs::exists(previous)) << name;
        if (told.empty()) {
            EXPECT_EQ(read_text(program), installed) << name;
            continue;
        }
        EXPECT_EQ(read_text(program), former) << name;
        ASSERT_TRUE(testing::eventually([&] { return fs::exists(folder / "lumvexa.told"); })) << name;
        EXPECT_EQ(read_text(folder / "lumvexa.told"), told) << name;
        EXPECT_EQ(read_undone_update(told), read_undone_update(undone_update_json(*read_undone_update(told)).dump())) << name;
    }
}

TEST(FinishUpdate, ReadsOnlyItsOwnRequestAndNotice)
{
    EXPECT_EQ(finish_update_request({ "--finish-update", "1.4.0" }), "1.4.0");
    EXPECT_EQ(finish_update_request({ "--finish-update" }), std::nullopt);
    EXPECT_EQ(finish_update_request({ "a.png", "1.4.0" }), std::nullopt);
    EXPECT_EQ(finish_update_command("/opt/lumvexa/lumvexa.previous", "1.4.0"),
        (std::vector<std::string> { "/opt/lumvexa/lumvexa.previous", "--finish-update", "1.4.0" }));

    EXPECT_EQ(read_undone_update(R"({"version":"1.4.0","outcome":"silent","status":0})"),
        (UndoneUpdate { .version = "1.4.0", .outcome = StartOutcome::Silent, .status = 0 }));
    for (auto const* text : { "", "{", "[]", R"({"version":"1.4.0","outcome":"ready","status":0})",
             R"({"version":1,"outcome":"ended","status":1})", R"({"version":"1.4.0","outcome":"ended"})" })
        EXPECT_EQ(read_undone_update(text), std::nullopt) << text;
}

} // namespace
} // namespace lumvexa
