/*
 * Compares signatures and time labels with exact expected text, using files in a temporary folder
 * whose modification times are set by hand. The label tests set TZ and call tzset before
 * converting any time, so that the expected local times hold on every machine.
 */
#include "file_access/file_signature.h"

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
    // The two colons after the path enclose the empty link target; the 0 before "false" stands for
    // the absent link time.
    EXPECT_EQ(build_file_signature(path, plain), "file-id-v2:" + path + "::5:1700000000123456789:0:false");
}

TEST(FileSignature, TimesBeforeTheEpochCountAsZero)
{
    // One nanosecond before the epoch, written as -1 s plus 999999999 ns; the sign of the seconds
    // alone decides.
    EXPECT_EQ(unix_nanos_text({ -1, 999999999 }), "0");
    EXPECT_EQ(unix_nanos_text({ 0, 0 }), "0");
    EXPECT_EQ(unix_nanos_text({ 20000000000, 1 }), "20000000000000000001"); // beyond 64 bits
}

TEST(FileSignature, TimeLabel)
{
    ScopedEnv tz("TZ", "UTC");
    // localtime_r need not look at TZ again by itself, so tzset puts the new zone into effect.
    tzset();
    EXPECT_EQ(format_time_label(std::nullopt), "Unknown");
    EXPECT_EQ(format_time_label(timespec { 1700000000, 0 }), "2023-11-14 22:13:20");
    // Labels show dates before the epoch as they are, while signatures turn such times into "0".
    EXPECT_EQ(format_time_label(timespec { -86400, 0 }), "1969-12-31 00:00:00");
    std::time_t const now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char expected[16];
    std::strftime(expected, sizeof expected, "%H:%M", &local);
    EXPECT_EQ(format_time_label(timespec { now, 0 }), std::string("今天 ") + expected);
}

TEST(FileSignature, LinksFallbacksAndColonsInPaths)
{
    TempDir dir;
    write_text(dir / "a:b.png", "12345");
    set_mtime(dir / "a:b.png", 1700000000, 123456789);
    std::filesystem::create_directory(dir / "other");
    std::filesystem::create_symlink("../a:b.png", dir / "other" / "link.png");
    // The link gets a time unlike its target's, so the expected text shows which time lands in
    // which part.
    set_mtime(dir / "other" / "link.png", 1600000000, 5);

    std::string const plain = (dir / "a:b.png").string();
    EXPECT_EQ(compute_file_signature(plain), "file-id-v2:" + plain + "::5:1700000000123456789:0:false");
    std::string const link = (dir / "other" / "link.png").string();
    // The signature names the canonical target.
    EXPECT_EQ(compute_file_signature(link), "file-id-v2:" + link + ":" + plain + ":5:1700000000123456789:1600000000000000005:true");
    EXPECT_EQ(canonical_link_target(link), plain);

    // Paths the image test rejects: the three-part form; a missing path: the path itself.
    write_text(dir / "notes.txt", "abc");
    set_mtime(dir / "notes.txt", 10, 0);
    EXPECT_EQ(compute_file_signature(dir / "notes.txt"), "file-id-v2:" + (dir / "notes.txt").string() + ":3:10000000000");
    write_text(dir / "empty.png", "");
    // The name passes but the size of 0 does not, so the short form is used; -100 s becomes the
    // final "0".
    set_mtime(dir / "empty.png", -100, 0);
    EXPECT_EQ(compute_file_signature(dir / "empty.png"), "file-id-v2:" + (dir / "empty.png").string() + ":0:0");
    EXPECT_EQ(compute_file_signature(dir / "gone.png"), (dir / "gone.png").string());
}

TEST(FileSignature, YesterdayHasTheLongForm)
{
    ScopedEnv tz("TZ", "Asia/Shanghai");
    tzset();
    std::time_t const now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 0;
    std::time_t const today_0905 = std::mktime(&local);
    // On the first of a month this gives day 0. mktime turns it into the last day of the month
    // before and writes that back into `local`, which the expected text is then made from.
    local.tm_mday -= 1;
    std::time_t const yesterday_0905 = std::mktime(&local);
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y-%m-%d 09:05:00", &local);
    // 09:05 may still lie ahead of the clock; the label compares dates and does not ask whether
    // the time has passed.
    EXPECT_EQ(format_time_label(timespec { today_0905, 0 }), "今天 09:05");
    EXPECT_EQ(format_time_label(timespec { yesterday_0905, 0 }), expected);
}

} // namespace
} // namespace lumvexa
