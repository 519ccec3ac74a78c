/*
 * Feeds the header check with this test program's own first bytes, changed one property at a time,
 * and the version check with small shell scripts that are really run. Both tables hold the exact
 * error text, and an empty text stands for a pass. Each test ends with a path that does not exist,
 * once as the reference and once as the program to start.
 */
#include "commands/update/program_check.h"

#include "test_support/test_support.h"
#include "test_support/update_fixtures.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstddef>
#include <fstream>
#include <utility>

namespace lumvexa {
namespace {

using namespace std::chrono_literals;
using testing::for_another_machine;
using testing::TempDir;
using testing::write_text;

// The first bytes of this test program, an ELF program of this machine.
std::string this_machines_header()
{
    // These 4096 bytes serve as a whole package, since the check looks at no more than the first
    // 64.
    std::ifstream file("/proc/self/exe", std::ios::binary);
    std::string header(4096, '\0');
    file.read(header.data(), static_cast<std::streamsize>(header.size()));
    return header;
}

// Replaces as many bytes as `with` holds, so the length and all later offsets stay the same.
std::string patched(std::string bytes, size_t at, std::string_view with)
{
    return bytes.replace(at, with.size(), with);
}

// The same header written in the other byte order.
std::string in_other_byte_order(std::string program)
{
    // The marker and the two decoded fields change together, so type and machine keep their values
    // and only the byte order differs. Without the swap below, type 3 would be read as 0x0300 and
    // refused as no program at all. The other fields stay as they are because the check does not
    // read them.
    program[EI_DATA] = program[EI_DATA] == ELFDATA2LSB ? ELFDATA2MSB : ELFDATA2LSB;
    for (size_t const at : { offsetof(Elf64_Ehdr, e_type), offsetof(Elf64_Ehdr, e_machine) })
        std::swap(program[at], program[at + 1]);
    return program;
}

TEST(ProgramCheck, OnlyAProgramOfThisMachinesKindPasses)
{
    std::string const program = this_machines_header();
    // The opposite of this build's class: a known value, so the package counts as another kind of
    // machine and not as unreadable.
    char const other_class = program[EI_CLASS] == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64;
    std::string_view const not_a_program = "The update package is not a program; it was not installed.";
    std::string_view const other_kind = "The update package is a program for another kind of machine; it was not installed.";
    struct Case {
        std::string_view name;
        std::string package;
        std::string_view error;
    };
    // The cases separate the two refusals. A complete header of another kind is named as such,
    // while class 7, which ELF does not define, and object file type 1 make the package no
    // program. The cut at 40 bytes is too short even for the 52 bytes of a 32-bit header.
    for (auto const& [name, package, error] : std::initializer_list<Case> {
             { "this machine's program", program, "" },
             { "position-independent or not", patched(program, offsetof(Elf64_Ehdr, e_type), std::string("\x02\x00", 2)), "" },
             { "another machine", for_another_machine(program), other_kind },
             { "another class", patched(program, EI_CLASS, std::string(1, other_class)), other_kind },
             { "another byte order", in_other_byte_order(program), other_kind },
             { "a script", "#!/bin/sh\necho 'Lumvexa 1.4.0'\n", not_a_program },
             { "nothing", "", not_a_program },
             { "a cut header", program.substr(0, 40), not_a_program },
             { "an object file", patched(program, offsetof(Elf64_Ehdr, e_type), std::string("\x01\x00", 2)), not_a_program },
             { "an unknown class", patched(program, EI_CLASS, std::string(1, '\x07')), not_a_program },
         }) {
        auto const checked = check_program_for_this_machine(package);
        EXPECT_EQ(checked ? "" : checked.error(), error) << name;
    }
    // The package is good here, so the message has to blame the reference and not the update.
    auto const unreadable = check_program_for_this_machine(program, "/nonexistent/lumvexa");
    EXPECT_EQ(unreadable ? "" : unreadable.error(), "Could not read the running program: No such file or directory (os error 2)");
}

TEST(ProgramCheck, TheNewProgramMustAnswerTheOfferedVersion)
{
    TempDir folder;
    struct Case {
        std::string_view name;
        std::string_view script;
        std::string_view error;
    };
    for (auto const& [name, script, error] : std::initializer_list<Case> {
             { "the answer", "echo 'Lumvexa 1.4.0'; echo more", "" },
             { "the version alone", "echo ' 1.4.0 '", "" },
             { "another version", "echo 'Lumvexa 1.4.0.1'",
                 "The update package answers \"Lumvexa 1.4.0.1\" instead of version 1.4.0; it was not installed." },
             { "no answer", "true", "The update package answers \"\" instead of version 1.4.0; it was not installed." },
             { "a failure", "echo 'Lumvexa 1.4.0'; exit 1", "The update package does not start: it ended with status 1; it was not installed." },
             { "no end", "echo 'Lumvexa 1.4.0'; sleep 60", "The update package does not start: it did not end in time; it was not installed." },
         }) {
        fs::path const program = folder / "lumvexa";
        write_text(program, "#!/bin/sh\n" + std::string(script) + "\n");
        // Without the execute permission the start itself would fail, and the answer would not be
        // tested.
        fs::permissions(program, fs::perms::owner_all);
        // Only the sleeping script gets the short limit, which keeps the test quick; the others
        // get a minute, so a slow machine does not turn their results into time-outs.
        auto const checked = check_program_answers_version(program, "1.4.0", name == "no end" ? 200ms : 60s);
        EXPECT_EQ(checked ? "" : checked.error(), error) << name;
    }
    auto const missing = check_program_answers_version(folder / "missing", "1.4.0");
    EXPECT_EQ(missing ? "" : missing.error(), "The update package does not start: No such file or directory (os error 2); it was not installed.");
}

} // namespace
} // namespace lumvexa
