/*
 * Runs version_answer() over a table of argument lists and expected answers: both formats,
 * `--json` on either side, and near misses such as lower-case `-v`, a repeated word or a third
 * argument.
 */
#include "shell/version.h"

#include <gtest/gtest.h>
#include <vector>

namespace lumvexa {
namespace {

TEST(VersionAnswer, AnswersOnlyTheExactQueries)
{
    std::string const version(PRODUCT_VERSION);
    // The product name is spelled out here, so renaming the product fails this test, while a new
    // version number does not.
    std::string const text = "Lumvexa " + version + "\n";
    std::string const json = "{\"name\":\"Lumvexa\",\"ok\":true,\"version\":\"" + version + "\"}\n";
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> answer;
    };
    std::vector<Case> const cases = {
        { { "-V" }, text },
        { { "version" }, text },
        { { "--version" }, text },
        { { "version", "--json" }, json },
        { { "--json", "-V" }, json },
        { {}, std::nullopt },
        { { "--json" }, std::nullopt },
        { { "-v" }, std::nullopt },
        { { "--version", "--version" }, std::nullopt },
        { { "--json", "--json" }, std::nullopt },
        { { "--version", "--json", "x" }, std::nullopt },
        { { "photo.png" }, std::nullopt },
    };
    for (auto const& [arguments, answer] : cases) {
        // An empty list has no arguments[0] to show.
        SCOPED_TRACE(arguments.empty() ? "(none)" : arguments[0]);
        EXPECT_EQ(version_answer(arguments), answer);
    }
}

} // namespace
} // namespace lumvexa
