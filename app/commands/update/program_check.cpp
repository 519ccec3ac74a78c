/*
 * Judges an update package in two independent ways: by its ELF header, held against that of a
 * reference program, and by running it and reading the version it prints. The header check works
 * on bytes in memory and starts nothing, while the version check needs a file that can be
 * executed. One reader decodes both the reference and the package, so the same rules apply to both
 * sides. The two checks share no state, and each refusal comes back as a full sentence.
 */
#include "commands/update/program_check.h"

#include "core/files.h"
#include "core/process.h"
#include "core/text.h"

#include <elf.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unistd.h>

namespace lumvexa {

namespace {

constexpr size_t MAX_ANSWER_BYTES = 4096;
// Counted in bytes, so the cut can split a character; to_utf8_lossy then makes the quoted piece
// valid text again.
constexpr size_t MAX_QUOTED_ANSWER_BYTES = 80;

// The defaulted comparison takes in every field, so a field added here becomes part of the match.
struct ElfKind {
    unsigned char elf_class;
    unsigned char byte_order;
    uint16_t machine;

    bool operator==(ElfKind const&) const = default;
};

// The kind of an ELF program from the first bytes of its file; nothing for anything else (a script,
// an object file, a library-only type, a cut header).
std::optional<ElfKind> elf_program_kind(std::string_view header)
{
    // The length comes first because the class and byte order are read by index from these leading
    // bytes.
    if (header.size() < EI_NIDENT || !header.starts_with(std::string_view(ELFMAG, SELFMAG)))
        return std::nullopt;
    // Goes through unsigned char because a plain char of 0x80 or more can be negative, and its
    // sign would fill the upper byte.
    auto const byte = [&](size_t at) { return static_cast<uint16_t>(static_cast<unsigned char>(header[at])); };
    ElfKind kind { .elf_class = static_cast<unsigned char>(byte(EI_CLASS)), .byte_order = static_cast<unsigned char>(byte(EI_DATA)), .machine = 0 };
    // An unknown class gets the 32-bit size for the moment; the next condition refuses it. The
    // sizes are 64 and 52 bytes.
    size_t const header_size = kind.elf_class == ELFCLASS64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
    if ((kind.elf_class != ELFCLASS32 && kind.elf_class != ELFCLASS64) || (kind.byte_order != ELFDATA2LSB && kind.byte_order != ELFDATA2MSB)
        || header.size() < header_size)
        return std::nullopt;
    // e_type and e_machine follow e_ident in both classes.
    auto const half = [&](size_t at) {
        // With the low byte first, 02 00 gives 2; a file with the high byte first stores the same
        // 2 as 00 02.
        return static_cast<uint16_t>(kind.byte_order == ELFDATA2LSB ? byte(at) | byte(at + 1) << 8 : byte(at) << 8 | byte(at + 1));
    };
    uint16_t const type = half(offsetof(Elf64_Ehdr, e_type));
    // ET_DYN has to pass because position-independent executables carry that type.
    if (type != ET_EXEC && type != ET_DYN)
        return std::nullopt;
    kind.machine = half(offsetof(Elf64_Ehdr, e_machine));
    return kind;
}

Result<std::string> read_header(fs::path const& program)
{
    auto const file = TRY(open_regular_file(program));
    std::string header(sizeof(Elf64_Ehdr), '\0');
    ssize_t count;
    do {
        count = ::read(file.get(), header.data(), header.size());
    } while (count < 0 && errno == EINTR);
    if (count < 0)
        return error(system_error_text(errno));
    // A short file fills only part of the buffer. Cutting off the zeros lets elf_program_kind see
    // the true length and refuse a cut header.
    header.resize(static_cast<size_t>(count));
    return header;
}

} // namespace

Result<void> check_program_for_this_machine(std::string_view package, fs::path const& reference)
{
    auto const header = read_header(reference);
    auto const machine = header ? elf_program_kind(*header) : std::nullopt;
    if (!machine)
        return error("Could not read the running program: " + (header ? "not a program" : header.error()));
    // substr stops at the end, so a short or empty package is handed over as it is and fails the
    // length check.
    auto const offered = elf_program_kind(package.substr(0, sizeof(Elf64_Ehdr)));
    if (!offered)
        return error("The update package is not a program; it was not installed.");
    if (*offered != *machine)
        return error("The update package is a program for another kind of machine; it was not installed.");
    return {};
}

Result<void> check_program_answers_version(fs::path const& program, std::string_view version, std::chrono::milliseconds time_limit)
{
    // A program that outlives `time_limit` comes back as an error, even if it has already printed
    // the right version.
    auto const answer = run_program(program, { "--version" }, time_limit, MAX_ANSWER_BYTES);
    if (!answer)
        return error("The update package does not start: " + answer.error() + "; it was not installed.");
    if (answer->status != 0)
        return error("The update package does not start: it ended with status " + std::to_string(answer->status) + "; it was not installed.");
    // Without a line break find gives npos, and the whole output counts as the line.
    auto const line = trim_unicode_whitespace(std::string_view(answer->output).substr(0, answer->output.find('\n')));
    size_t const space = line.find_last_of(' ');
    if ((space == std::string_view::npos ? line : line.substr(space + 1)) != version)
        return error("The update package answers \"" + to_utf8_lossy(line.substr(0, MAX_QUOTED_ANSWER_BYTES)) + "\" instead of version "
            + std::string(version) + "; it was not installed.");
    return {};
}

} // namespace lumvexa
