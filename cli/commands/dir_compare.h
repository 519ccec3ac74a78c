/*
 * Builds a request for comparing two folders: how their files are paired, which pair comes up
 * first, and how the pair is displayed. Options from the shell and arguments from an MCP client
 * meet in parse, which fills in defaults for what was not given and stops at the first bad value.
 * FIELDS maps the finished request to its file, and the word tables give the two enums their
 * spelling.
 */
#pragma once

// dir-compare: open a comparison session of two folders in Folder Compare.

#include "commands/command.h"

namespace lumvexa::cli {

enum class DirComparePairing {
    Sequence,
    SameName,
    NormalizedName,
};
enum class DirCompareStart {
    First,
    LargestDiff,
    FirstMissing,
    FirstSizeMismatch,
};
// Words belong to enumerators by position, so a new enumerator needs its word at the same place in
// the list: normalized-name is third because NormalizedName is.
LUMVEXA_ENUM_WORDS(DirComparePairing, "sequence", "same-name", "normalized-name")
LUMVEXA_ENUM_WORDS(DirCompareStart, "first", "largest-diff", "first-missing", "first-size-mismatch")

struct DirCompareRequest {
    std::string a_dir;
    std::string b_dir;
    DirComparePairing pairing = DirComparePairing::Sequence;
    DirCompareStart start = DirCompareStart::First;
    CompareMode mode = CompareMode::SideBySide;
    bool summary = false;
    bool snapshot = false;
    // Stays empty when --limit is not given, so the request keeps "no limit asked for" apart from
    // a number.
    std::optional<uint64_t> limit {};
};

template<>
struct Command<DirCompareRequest> {
    static constexpr std::string_view WORD = "dir-compare";
    static constexpr std::string_view SUMMARY = "Compare two directories";
    static constexpr bool TAKES_FOCUS = true;

    static constexpr auto FIELDS = json_fields(JsonField { "a_dir", &DirCompareRequest::a_dir }, JsonField { "b_dir", &DirCompareRequest::b_dir },
        JsonField { "pairing", &DirCompareRequest::pairing }, JsonField { "start", &DirCompareRequest::start },
        JsonField { "mode", &DirCompareRequest::mode }, JsonField { "summary", &DirCompareRequest::summary },
        JsonField { "snapshot", &DirCompareRequest::snapshot }, JsonField { "limit", &DirCompareRequest::limit });

    // The rows for pairing, start and mode carry no word list, so the schema does not spell out
    // the choices; a wrong word is turned down by parse, whose message lists them for pairing and
    // start.
    static constexpr McpArgument ARGUMENTS[] {
        { .key = "a_dir", .value = McpValue::Text, .option = "--a-dir", .required = true },
        { .key = "b_dir", .value = McpValue::Text, .option = "--b-dir", .required = true },
        { .key = "pairing", .value = McpValue::Text, .option = "--pairing" },
        { .key = "start", .value = McpValue::Text, .option = "--start" },
        { .key = "mode", .value = McpValue::Text, .option = "--mode" },
        { .key = "summary", .value = McpValue::Switch, .option = "--summary" },
        { .key = "snapshot", .value = McpValue::Switch, .option = "--snapshot" },
        { .key = "limit", .value = McpValue::Integer, .option = "--limit", .minimum = 1 },
    };
    static constexpr McpTool TOOL { "lumvexa_dir_compare", "Open a two-directory comparison session.", ARGUMENTS };

    static Parsed<DirCompareRequest> parse(CliInvocation& invocation)
    {
        DirCompareRequest compare;
        compare.a_dir = TRY(take_required_path(invocation, "--a-dir", PathKind::Folder, WORD));
        compare.b_dir = TRY(take_required_path(invocation, "--b-dir", PathKind::Folder, WORD));
        // An absent option and a wrong one take different ways out: absent gives an empty optional
        // that value_or turns into Sequence, while an unknown word returns from parse through TRY
        // as invalid_pairing.
        compare.pairing = TRY(take_word<DirComparePairing>(invocation, "--pairing", WORD, "invalid_pairing",
                                  "--pairing must be sequence, same-name, or normalized-name."))
                              .value_or(DirComparePairing::Sequence);
        compare.start = TRY(take_word<DirCompareStart>(invocation, "--start", WORD, "invalid_start",
                                "--start must be first, largest-diff, first-missing, or first-size-mismatch."))
                            .value_or(DirCompareStart::First);
        compare.mode = TRY(take_mode(invocation)).value_or(CompareMode::SideBySide);
        compare.summary = take_switch(invocation, "--summary");
        compare.snapshot = take_switch(invocation, "--snapshot");
        // The bound passed along is the largest value the field can hold, so this command adds no
        // ceiling of its own.
        if (auto limit = TRY(take_option(invocation, "--limit")))
            compare.limit = TRY(parse_limit(WORD, *limit, UINT64_MAX));
        TRY(reject_leftover_arguments(invocation, WORD));
        return compare;
    }

    static Submitted submitted(DirCompareRequest const& compare, std::string const&)
    {
        // Reports compare, the same workspace as the two-image command, and not the command word
        // dir-compare.
        return { "compare", "Opened Lumvexa Folder Compare for directories " + display_name(compare.a_dir) + " and " + display_name(compare.b_dir) + "." };
    }
};

} // namespace lumvexa::cli
