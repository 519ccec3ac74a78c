/*
 * Tests the link normaliser directly, then the whole command through dispatch_command with a fake
 * desktop that records opened links or fails on request.
 */
#include "shell/open_external_url.h"

#include "command_interface/app.h"
#include "shell/dispatch.h"
#include "test_support/fake_host.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

TEST(OpenExternalUrl, NormalisesWebLinks)
{
    struct Case {
        char const* text;
        char const* answer;
    };
    // The third row has a no-break space in front and an ideographic space behind, so trimming
    // must cover more than ASCII. Port 80 goes as the http default, while 8443 stays.
    // "example.com/page" has no scheme, so it fails in parsing and not at the scheme check.
    for (auto const& [text, answer] : std::initializer_list<Case> {
             { "https://example.com/a?b=c#d", "https://example.com/a?b=c#d" },
             { "  HTTPS://Example.COM  ", "https://example.com/" },
             { "\u00a0http://example.com:80/x\u3000", "http://example.com/x" },
             { "https://example.com:8443", "https://example.com:8443/" },
             { "mailto:someone@example.com", "Only http and https URLs can be opened" },
             { "file:///etc/passwd", "Only http and https URLs can be opened" },
             { "javascript:alert(1)", "Only http and https URLs can be opened" },
             { "example.com/page", "Invalid URL" },
             { "", "Invalid URL" },
             { "http://", "Invalid URL" } }) {
        SCOPED_TRACE(text);
        auto const normal = normalize_web_url(text);
        EXPECT_EQ(normal ? *normal : normal.error(), answer);
    }
}

TEST(OpenExternalUrl, OpensThroughTheDesktopAndReportsFailures)
{
    testing::FakeDesktop desktop;
    App app;
    app.desktop = &desktop;
    // Folds a value and an error into one Json, an error becoming a string, so each call can be
    // checked with a single comparison. The answer must have been sent before dispatch_command
    // returns.
    auto call = [&](Json args) {
        Json answer;
        Reply reply([&](Result<Json> result) { answer = result ? *result : Json(result.error()); });
        EXPECT_TRUE(dispatch_command(app, "open_external_url", std::move(args), "main", reply));
        return answer;
    };
    EXPECT_EQ(call({ { "url", " https://Example.com " } }), Json(nullptr));
    EXPECT_EQ(desktop.opened_uris, std::vector<std::string> { "https://example.com/" });
    EXPECT_EQ(call({ { "url", "ftp://example.com" } }), "Only http and https URLs can be opened");

    desktop.open_uri_failure = "no handler";
    EXPECT_EQ(call({ { "url", "https://example.com" } }), "Failed to open URL: no handler");
    // Still one entry: the ftp link was refused before it reached the desktop, and the failed open
    // was not recorded.
    EXPECT_EQ(desktop.opened_uris.size(), 1u);
}

} // namespace
} // namespace lumvexa
