/*
 * Checks Args against one argument object that mixes good and bad values. The first checks read
 * values and treat null and a missing key alike as nothing; the rest compare whole error texts, so
 * a changed word in a message fails here.
 */
#include "command_interface/command.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

// Returns the text of the ArgumentError that the callable throws, or an empty string when it
// throws none, which then matches no expected text.
std::string decode_error(auto&& decode)
{
    try {
        decode();
    } catch (ArgumentError const& e) {
        return e.message;
    }
    return "";
}

TEST(Args, DecodesWithTheInterfaceErrorTexts)
{
    Json const object = { { "folder", "/x" }, { "limit", -3 }, { "jobId", 1.5 }, { "paths", { "a", 2 } }, { "n", nullptr } };
    Args const args("scan_folder", object);
    EXPECT_EQ(args.required<std::string>("folder"), "/x");
    EXPECT_EQ(args.required<int64_t>("limit"), -3);
    EXPECT_EQ(args.optional<std::string>("n"), std::nullopt);
    EXPECT_EQ(args.optional<std::string>("missing"), std::nullopt);

    EXPECT_EQ(decode_error([&] { args.required<std::string>("sortMode"); }), "command scan_folder missing required key sortMode");
    EXPECT_EQ(decode_error([&] { args.required<bool>("folder"); }),
        "invalid args `folder` for command `scan_folder`: invalid type: string \"/x\", expected a boolean");
    EXPECT_EQ(decode_error([&] { args.required<uint64_t>("jobId"); }),
        "invalid args `jobId` for command `scan_folder`: invalid type: floating point `1.5`, expected u64");
    // A negative number is an integer, so it fails as an invalid value, not as an invalid type.
    EXPECT_EQ(decode_error([&] { args.required<uint64_t>("limit"); }),
        "invalid args `limit` for command `scan_folder`: invalid value: integer `-3`, expected u64");
    EXPECT_EQ(decode_error([&] { args.required<std::vector<std::string>>("paths"); }),
        "invalid args `paths` for command `scan_folder`: invalid type: integer `2`, expected a string");
    EXPECT_EQ(decode_error([&] { args.required<std::string>("n"); }),
        "invalid args `n` for command `scan_folder`: invalid type: null, expected a string");
}

} // namespace
} // namespace lumvexa
