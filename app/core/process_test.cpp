#include "core/process.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

namespace lumvexa {
namespace {

using namespace std::chrono_literals;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

void write_program(fs::path const& path, std::string_view content)
{
    write_text(path, content);
    fs::permissions(path, fs::perms::owner_all);
}

// Waits (generously) for a file that a started program writes.
bool appears(fs::path const& path)
{
    for (auto const deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
        if (fs::exists(path))
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

TEST(RunProgram, AnswersStatusAndOutputOrTheReasonItDidNotRun)
{
    TempDir folder;
    write_text(folder / "not-executable", "#!/bin/sh\n");
    write_program(folder / "not-a-program", "just text\n");
    struct Case {
        std::string_view name;
        fs::path program;
        std::vector<std::string> arguments;
        std::string answer; // "<status>:<output>" or the error
    };
    for (auto const& [name, program, arguments, answer] : std::initializer_list<Case> {
             { "status and output", "/bin/sh", { "-c", "echo answer; exit 3" }, "3:answer\n" },
             { "standard error not collected", "/bin/sh", { "-c", "echo no >&2" }, "0:" },
             { "ended by a signal", "/bin/sh", { "-c", "kill -9 $$" }, "137:" },
             { "output kept to its bound", "/bin/sh", { "-c", "head -c 100000 /dev/zero | tr '\\0' x" }, "0:xxxxxxxxxx" },
             { "missing", folder / "missing", {}, "No such file or directory (os error 2)" },
             { "not executable", folder / "not-executable", {}, "Permission denied (os error 13)" },
             { "not a program", folder / "not-a-program", {}, "Exec format error (os error 8)" },
         }) {
        auto const ran = run_program(program, arguments, 60s, 10);
        EXPECT_EQ(ran ? std::to_string(ran->status) + ":" + ran->output : ran.error(), answer) << name;
    }
}

TEST(RunProgram, KillsAProgramThatOutlivesItsTimeLimit)
{
    auto const start = std::chrono::steady_clock::now();
    for (auto const* script : { "sleep 60", "exec >&-; sleep 60" }) {
        auto const ran = run_program("/bin/sh", { "-c", script }, 200ms);
        EXPECT_EQ(ran ? "ended" : ran.error(), "it did not end in time") << script;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 50s);
}

TEST(StartProgramAndWatch, AnswersTheStatusOfAProgramThatEndsInTimeAndNothingForOneThatRunsOn)
{
    struct Case {
        std::string_view name;
        std::string program;
        std::vector<std::string> arguments;
        std::chrono::milliseconds grace;
        std::string answer; // the status, "running" or the error
    };
    for (auto const& [name, program, arguments, grace, answer] : std::initializer_list<Case> {
             { "found on PATH", "sh", { "-c", "exit 3" }, 60s, "3" },
             { "ended well", "/bin/sh", { "-c", "exit 0" }, 60s, "0" },
             { "ended by a signal", "/bin/sh", { "-c", "kill -9 $$" }, 60s, "137" },
             { "standard input empty", "/bin/sh", { "-c", "read line" }, 60s, "1" },
             { "still running", "/bin/sh", { "-c", "exec sleep 5" }, 100ms, "running" },
             { "missing", "lumvexa-no-such-program", {}, 60s, "No such file or directory (os error 2)" },
         }) {
        auto const watched = start_program_and_watch(program, arguments, grace);
        std::string seen = "running";
        if (!watched)
            seen = watched.error();
        else if (*watched)
            seen = std::to_string(**watched);
        EXPECT_EQ(seen, answer) << name;
    }
}

TEST(StartProgramAndWatch, LeavesOutTheVariablesItIsToldTo)
{
    testing::ScopedEnv const probe { "LUMVEXA_PROBE", "1" };
    testing::ScopedEnv const longer { "LUMVEXA_PROBE_KEPT", "1" };
    std::vector<std::string> const check { "-c", R"(test -z "${LUMVEXA_PROBE+set}" && test "$LUMVEXA_PROBE_KEPT" = 1)" };
    EXPECT_EQ(start_program_and_watch("/bin/sh", check, 60s, { "LUMVEXA_PROBE" }).value(), 0);
    EXPECT_EQ(start_program_and_watch("/bin/sh", check, 60s).value(), 1);
}

TEST(StartProgramInPlace, RemovesThePreviousProgramOnceTheNewOneRuns)
{
    TempDir folder;
    fs::path const program = folder / "lumvexa";
    fs::path const previous = folder / "lumvexa.previous";
    write_program(program, "#!/bin/sh\necho new > \"$0.tmp\" && mv \"$0.tmp\" \"$0.started\"\n");
    write_text(previous, "old");
    ASSERT_TRUE(start_program_in_place(program, previous));
    EXPECT_TRUE(appears(folder / "lumvexa.started"));
    EXPECT_FALSE(fs::exists(previous));
    EXPECT_EQ(read_text(folder / "lumvexa.started"), "new\n");
}

TEST(StartProgramInPlace, PutsThePreviousProgramBackWhenTheNewOneCannotStart)
{
    TempDir folder;
    fs::path const program = folder / "lumvexa";
    fs::path const previous = folder / "lumvexa.previous";
    std::string const old_program = "#!/bin/sh\necho old > \"$0.tmp\" && mv \"$0.tmp\" \"$0.started\"\n";
    write_program(program, "not a program");
    write_program(previous, old_program);
    auto const started = start_program_in_place(program, previous);
    EXPECT_EQ(started ? "" : started.error(), "Exec format error (os error 8); the previous program was put back and started");
    EXPECT_EQ(read_text(program), old_program);
    EXPECT_FALSE(fs::exists(previous));
    EXPECT_TRUE(appears(folder / "lumvexa.started"));
    EXPECT_EQ(read_text(folder / "lumvexa.started"), "old\n");

    fs::path const lone = folder / "lone";
    write_program(lone, "not a program");
    auto const alone = start_program_in_place(lone, "");
    EXPECT_EQ(alone ? "" : alone.error(), "Exec format error (os error 8)");
    EXPECT_EQ(read_text(lone), "not a program");
}

} // namespace
} // namespace lumvexa
