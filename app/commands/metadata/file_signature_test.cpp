/*
 * Pins the exact text of signatures, nanosecond times and time labels. The file's modification
 * time and the time zone are set by the tests, so the expected strings can be written out in full.
 */
#include "commands/metadata/file_signature.h"

#include "test_support/test_support.h"

#include <gtest/gtest.h>

namespace lumvexa {
namespace {

using testing::ScopedEnv;
using testing::set_mtime;
using testing::TempDir;
using testing::write_text;

TEST(FileSignature, PlainFile)
{
    TempDir dir;
    write_text(dir / "a.png", "12345");
    set_mtime(dir / "a.png", 1700000000, 123456789);

    auto const plain = probe_image_file(dir / "a.png").value();
    auto const path = (dir / "a.png").string();
    // The two colons after the path enclose the empty link target; 5 is the file's length in
    // bytes.
    EXPECT_EQ(build_file_signature(path, plain), "file-id-v2:" + path + "::5:1700000000123456789:0:false");
}

TEST(FileSignature, TimesBeforeTheEpochCountAsZero)
{
    // One nanosecond before the epoch: the seconds are negative although the nanoseconds are not.
    EXPECT_EQ(unix_nanos_text({ -1, 999999999 }), "0");
    EXPECT_EQ(unix_nanos_text({ 0, 0 }), "0");
    EXPECT_EQ(unix_nanos_text({ 20000000000, 1 }), "20000000000000000001"); // beyond 64 bits
}

TEST(FileSignature, TimeLabel)
{
    ScopedEnv tz("TZ", "UTC");
    // localtime_r need not reread TZ by itself, so the change is made to take effect here.
    tzset();
    EXPECT_EQ(format_time_label(std::nullopt), "Unknown");
    EXPECT_EQ(format_time_label(timespec { 1700000000, 0 }), "2023-11-14 22:13:20");
    EXPECT_EQ(format_time_label(timespec { -86400, 0 }), "1969-12-31 00:00:00");
    std::time_t const now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char expected[16];
    std::strftime(expected, sizeof expected, "%H:%M", &local);
    // The label and the expected text come from the same now, so a minute passing between them
    // does not matter.
    EXPECT_EQ(format_time_label(timespec { now, 0 }), std::string("今天 ") + expected);
}

} // namespace
} // namespace lumvexa
