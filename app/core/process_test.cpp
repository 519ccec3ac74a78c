/*
 * Runs real programs, mostly small /bin/sh scripts, against each way of starting one, and checks
 * the /proc functions on made-up lines and on live processes. Most tests walk a table and fold the
 * outcome into one string, so that a status, an error and "still running" compare alike. Limits of
 * 60s are meant never to be reached; the short ones are there to run out. Scripts that outlast
 * their test's limit sleep far longer than it, so an early return can only come from the code
 * under test.
 */
#include "core/process.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumvexa {
namespace {

using namespace std::chrono_literals;
using testing::read_text;
using testing::TempDir;
using testing::write_program;
using testing::write_text;

// Covers run_program's answers: the exit status with the collected output, or the system's reason
// for not starting. The signal case expects 128 + 9 = 137.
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
        // The bound of 10 matters to the script that writes 100000 bytes: 10 are kept, and the
        // status 0 shows that the rest was still read, since the writer was able to finish.
        auto const ran = run_program(program, arguments, 60s, 10);
        EXPECT_EQ(ran ? std::to_string(ran->status) + ":" + ran->output : ran.error(), answer) << name;
    }
}

TEST(RunProgram, KillsAProgramThatOutlivesItsTimeLimit)
{
    auto const start = std::chrono::steady_clock::now();
    // The first script keeps standard output open, so the time runs out while reading. The second
    // closes it, so reading ends early and the time runs out in the wait for the end.
    for (auto const* script : { "sleep 60", "exec >&-; sleep 60" }) {
        auto const ran = run_program("/bin/sh", { "-c", script }, 200ms);
        EXPECT_EQ(ran ? "ended" : ran.error(), "it did not end in time") << script;
    }
    // Below the 60 seconds of a single sleep, which shows that the programs were killed and not
    // waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 50s);
}

// The "standard input empty" case relies on /dev/null: `read` meets the end of the input at once
// and answers 1, where an inherited terminal could keep it waiting.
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
        // Stays "running" when the call succeeded but holds no status, which is how a program
        // outliving its grace is answered.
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
    // `${LUMVEXA_PROBE+set}` is empty only when the variable does not exist, so an empty value
    // would not pass for a removed one. The second variable begins with the name of the first and
    // must survive.
    std::vector<std::string> const check { "-c", R"(test -z "${LUMVEXA_PROBE+set}" && test "$LUMVEXA_PROBE_KEPT" = 1)" };
    EXPECT_EQ(start_program_and_watch("/bin/sh", check, 60s, { "LUMVEXA_PROBE" }).value(), 0);
    // With nothing unset the probe is still there, so the script fails; this shows that the check
    // can tell the difference.
    EXPECT_EQ(start_program_and_watch("/bin/sh", check, 60s).value(), 1);
}

// The cases that close descriptor 3 check that a closed socket is taken neither for a report nor
// for an end: the wait goes on until the program ends with 4 or the limit passes.
TEST(StartProgramAwaitingReady, TellsAReportFromAnEndAndFromSilence)
{
    TempDir folder;
    struct Case {
        std::string_view name;
        std::string script;
        std::chrono::milliseconds limit;
        std::string answer; // "ready", "ended <status>" or "silent"
    };
    for (auto const& [name, script, limit, answer] : std::initializer_list<Case> {
             { "reports and runs on", "printf 1 >&$LUMVEXA_READY_FD; exec sleep 2", 60s, "ready" },
             { "reports and ends at once", "printf 1 >&$LUMVEXA_READY_FD; exit 1", 60s, "ready" },
             { "ends without reporting", "echo 'cannot open the display' >&2; exit 1", 60s, "ended 1" },
             { "ends well without reporting", "exit 0", 60s, "ended 0" },
             { "ended by a signal", "kill -9 $$", 60s, "ended 137" },
             { "closes the descriptor and ends", "exec 3>&-; sleep 0.2; exit 4", 60s, "ended 4" },
             { "stays silent", "exec sleep 30", 300ms, "silent" },
             { "closes the descriptor and stays silent", "exec 3>&-; exec sleep 30", 300ms, "silent" },
         }) {
        fs::path const program = folder / "program";
        write_program(program, "#!/bin/sh\n" + script + "\n");
        auto const start = std::chrono::steady_clock::now();
        auto const started = start_program_awaiting_ready(program, limit);
        ASSERT_TRUE(started) << name << ": " << started.error();
        std::string seen = "ready";
        if (started->outcome == StartOutcome::Ended)
            seen = "ended " + std::to_string(started->status);
        else if (started->outcome == StartOutcome::Silent)
            seen = "silent";
        EXPECT_EQ(seen, answer) << name;
        // Far below the 60s limit, so those answers came from the report or the end itself and not
        // from the deadline.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << name;
    }
    // A program that cannot be started is an error of the call, not a StartReport with an outcome.
    auto const missing = start_program_awaiting_ready(folder / "missing", 60s);
    EXPECT_EQ(missing ? "started" : missing.error(), "No such file or directory (os error 2)");
}

// Has the started program look at its own descriptors under /proc and leave its findings in files,
// as its output is not collected.
TEST(StartProgramAwaitingReady, KillsASilentProgramAndHandsOnlyTheReportDescriptor)
{
    TempDir folder;
    // A descriptor of this process that a started program must not inherit.
    FILE* stray = std::fopen((folder / "stray").c_str(), "w");
    ASSERT_NE(stray, nullptr);
    int const stray_fd = ::fileno(stray);
    fs::path const program = folder / "program";
    std::string const alone_check = "[ \"$LUMVEXA_READY_FD\" = 3 ] && [ ! -e /proc/$$/fd/" + std::to_string(stray_fd) + " ]";
    // $0 is the script's path, so the files land beside it. `exec` keeps the process id, so the id
    // written down is that of the sleep which gets killed.
    write_program(program, "#!/bin/sh\n" + alone_check + " && echo alone > \"$0.fds\"\necho $$ > \"$0.pid\"\nexec sleep 30\n");
    auto const started = start_program_awaiting_ready(program, 5s);
    // Closed only after the start, since the descriptor has to be open here while the program is
    // spawned for the check to mean anything.
    std::fclose(stray);
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ(started->outcome, StartOutcome::Silent);
    EXPECT_EQ(read_text(folder / "program.fds"), "alone\n");
    pid_t const pid = std::stoi(read_text(folder / "program.pid"));
    // Signal 0 only asks whether the id exists. A zombie would still answer, so the failure shows
    // that the child was reaped as well.
    EXPECT_NE(::kill(pid, 0), 0) << "the silent program was killed and reaped";
}

TEST(StartProgramDetached, StartsWithTheAddedVariablesAndNoOtherDescriptor)
{
    TempDir folder;
    // The old value must give way to the added one; the script writes down the value it sees.
    testing::ScopedEnv const replaced { "LUMVEXA_PROBE", "old" };
    FILE* stray = std::fopen((folder / "stray").c_str(), "w");
    ASSERT_NE(stray, nullptr);
    fs::path const program = folder / "program";
    // Written under another name and then moved, so that the file waited for below is complete as
    // soon as it appears.
    write_program(program,
        "#!/bin/sh\n[ ! -e /proc/$$/fd/" + std::to_string(::fileno(stray)) + " ] && echo \"$LUMVEXA_PROBE\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.started\"\n");
    ASSERT_TRUE(start_program_detached({ program.string() }, { "LUMVEXA_PROBE=new" }));
    std::fclose(stray);
    // The call returns without waiting for the program, so its result has to be awaited.
    EXPECT_TRUE(testing::eventually([&] { return fs::exists(folder / "program.started"); }));
    EXPECT_EQ(read_text(folder / "program.started"), "new\n");
    auto const missing = start_program_detached({ (folder / "missing").string() });
    EXPECT_EQ(missing ? "started" : missing.error(), "No such file or directory (os error 2)");
}

// Plays both sides in one process: ends[1] is what a started program would find, ends[0] is the
// end of the one that started it.
TEST(ReportReady, ReportsOnceOnTheDescriptorTakenFromTheEnvironment)
{
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    // A started program gets its descriptor without close-on-exec, so the flag is cleared here;
    // otherwise the later check would hold even if take_ready_report did nothing.
    ASSERT_EQ(::fcntl(ends[1], F_SETFD, 0), 0);
    {
        testing::ScopedEnv const named { READY_FD_VARIABLE, std::to_string(ends[1]) };
        take_ready_report();
        EXPECT_EQ(std::getenv(READY_FD_VARIABLE), nullptr) << "programs started later do not see it";
        EXPECT_NE(::fcntl(ends[1], F_GETFD) & FD_CLOEXEC, 0) << "nor inherit it";
    }
    report_ready();
    report_ready();
    char received[4] {};
    // Both calls were made before this, and there is room for 4 bytes, so a second report would
    // show up as a count of 2.
    EXPECT_EQ(::recv(ends[0], received, sizeof received, 0), 1);
    EXPECT_EQ(received[0], '1');
    EXPECT_EQ(::recv(ends[0], received, sizeof received, 0), 0) << "closed after the one report";
    ::close(ends[0]);
}

// A /proc/<pid>/stat line of the process `name` in `state`, started at `start`.
std::string stat_line(std::string const& name, char state, std::string const& start)
{
    // After the name come the state and 18 numbers, which makes `start` the 20th field there and
    // field 22 of the line.
    return "4242 (" + name + ") " + state + " 1 4242 4242 0 -1 4194560 100 0 0 0 10 5 0 0 20 0 12 0 " + start + " 1000 200 18446744073709551615\n";
}

// Among the refused lines, 18446744073709551616 is one more than 64 bits can hold, one line never
// closes its parenthesis, and one has only 3 of the 20 fields needed after the name.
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
}

// Uses this process as the running one and a forked child as the ended one.
TEST(ProcessRuns, AnEndedOrZombieProcessOrAnotherWithTheSameIdDoesNot)
{
    auto const own = own_start_time();
    ASSERT_TRUE(own);
    EXPECT_TRUE(process_runs(::getpid(), std::nullopt));
    EXPECT_TRUE(process_runs(::getpid(), own));
    EXPECT_FALSE(process_runs(::getpid(), *own + 1)) << "the id was given to another process";
    // 1 << 40 is beyond the range of pid_t; 0 and -1 are below the first valid id.
    for (int64_t pid : { int64_t { 0 }, int64_t { -1 }, int64_t { 1 } << 40 })
        EXPECT_FALSE(process_runs(pid, std::nullopt)) << pid;

    pid_t const child = ::fork();
    ASSERT_GE(child, 0);
    // _exit skips the exit handlers and buffered output that the child copied from the test
    // program.
    if (child == 0)
        ::_exit(0);
    // Ended, not yet reaped: a zombie.
    EXPECT_TRUE(testing::eventually([&] { return !process_runs(child, std::nullopt); }));
    int status = 0;
    // Until this call the child keeps its /proc entry, and only the state letter tells that it
    // ended; afterwards the entry itself is gone.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(process_runs(child, std::nullopt));
}

} // namespace
} // namespace lumvexa
