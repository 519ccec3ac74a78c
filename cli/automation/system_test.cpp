/*
 * Checks display_name, parse_process_stat and process_stat against tables of inputs and expected
 * results. The stat rows come from a helper that builds a whole line around a name, a state and a
 * start time, so a row shows just what it varies. The last checks read the live /proc instead and
 * so need Linux.
 */
#include "automation/system.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace lumvexa::cli {
namespace {

// A path whose end names no component comes back whole, as "/" and "/a/.." do, while "/data/set/."
// steps back over the "." to "set".
TEST(DisplayName, LastComponent)
{
    std::pair<char const*, char const*> const rows[] = {
        { "/data/set/cat.png", "cat.png" },
        { "/data/set/", "set" },
        { "/data/set/.", "set" },
        { "/data/./set", "set" },
        { "/", "/" },
        { "", "" },
        { ".", "." },
        { "/a/..", "/a/.." },
        { "x", "x" },
        { "//", "//" },
    };
    for (auto const& [path, name] : rows)
        EXPECT_EQ(display_name(path), name) << path;
}

// A /proc/<pid>/stat line of the process `name` in `state`, started at `start`.
std::string stat_line(std::string const& name, char state, std::string const& start)
{
    // Eighteen values lie between the state and `start`, which makes `start` field 22.
    return "4242 (" + name + ") " + state + " 1 4242 4242 0 -1 4194560 100 0 0 0 10 5 0 0 20 0 12 0 " + start + " 1000 200 18446744073709551615\n";
}

TEST(ProcessStat, ReadsTheStateAndStartTimeAfterTheName)
{
    struct Case {
        std::string line;
        std::optional<ProcessStat> stat;
    };
    for (auto const& [line, stat] : std::initializer_list<Case> {
             { stat_line("lumvexa", 'S', "98765"), ProcessStat { 'S', 98765 } },
             // A name may hold spaces, parentheses and what looks like fields.
             { stat_line("a) Z 1 (b", 'R', "98765"), ProcessStat { 'R', 98765 } },
             { stat_line("lumvexa", 'Z', "18446744073709551615"), ProcessStat { 'Z', 18446744073709551615u } },
             { stat_line("lumvexa", 'S', "98765x"), std::nullopt },
             { stat_line("lumvexa", 'S', "-1"), std::nullopt },
             { stat_line("lumvexa", 'S', "18446744073709551616"), std::nullopt },
             { "4242 (lumvexa S 1 4242", std::nullopt },
             { "4242 (lumvexa) S 1 4242\n", std::nullopt },
             { "", std::nullopt },
         }) {
        EXPECT_EQ(parse_process_stat(line), stat) << line;
    }
    ASSERT_TRUE(process_stat("self"));
    // The process is running while it reads its own line, so both reads agree on the state as well
    // as the start time.
    EXPECT_EQ(process_stat("self"), process_stat(std::to_string(::getpid())));
    // The largest signed 32-bit number, above the process ids Linux hands out.
    EXPECT_EQ(process_stat("2147483647"), std::nullopt);
}

} // namespace
} // namespace lumvexa::cli
