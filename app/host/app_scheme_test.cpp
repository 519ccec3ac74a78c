/*
 * Checks the path lookup alone, without a web view, against the embedded files.
 */
#include "host/app_scheme.h"

#include <gtest/gtest.h>

namespace lumvexa::host {
namespace {

TEST(AppScheme, FindsTheEmbeddedFiles)
{
    auto const* index = find_embedded_asset("/index.html");
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->mime, "text/html; charset=utf-8");
    EXPECT_EQ(find_embedded_asset("/"), index);
    // Comparing addresses also proves the paths unique: of two equal ones, the lookup would return
    // the first for both.
    for (auto const& asset : embedded_assets())
        EXPECT_EQ(find_embedded_asset(asset.path), &asset);
    for (auto const* unknown : { "", "index.html", "/INDEX.HTML", "/index.html/", "/../index.html", "/missing.js" })
        EXPECT_EQ(find_embedded_asset(unknown), nullptr) << unknown;
}

} // namespace
} // namespace lumvexa::host
