/*
 * Exercises the shared table of verdicts through real files: verdicts follow the file's version,
 * waiting ends when a decode tells or finishes, and the oldest verdicts go first. The table lives
 * as long as the process, so the tests rely on new files and changed modification times to get
 * versions without a verdict.
 */
#include "image_core/pixel_verdicts.h"

#include "core/files.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sys/stat.h>

namespace lumvexa::image_core {
namespace {

using namespace lumvexa::testing;
using namespace std::chrono_literals;

// Gives the open file a new version: another modification time.
void touch(int fd, int64_t seconds)
{
    // The first entry is the access time, the second the modification time, which is the one
    // FileVersion holds.
    timespec const times[2] = { { seconds, 0 }, { seconds, 0 } };
    ASSERT_EQ(::futimens(fd, times), 0);
}

TEST(PixelVerdicts, AreKeptByFileVersion)
{
    TempDir const dir;
    write_text(dir / "photo.png", "pixels");
    auto const file = open_regular_file(dir / "photo.png");
    // A second descriptor of the same file, to show that the verdict belongs to the version and
    // not to the descriptor.
    auto const again = open_regular_file(dir / "photo.png");
    ASSERT_TRUE(file && again);
    EXPECT_EQ(known_verdict(file->get()), std::nullopt);
    {
        PixelJudging judging(file->get());
        judging.tell(PixelVerdict::Damaged);
        // A later decode that seems to succeed proves nothing against a failed one.
        PixelJudging(again->get()).tell(PixelVerdict::Whole);
    }
    // Every opening of the version hears it, and no other version does.
    EXPECT_EQ(known_verdict(again->get()), PixelVerdict::Damaged);
    touch(file->get(), 1000);
    EXPECT_EQ(known_verdict(again->get()), std::nullopt);
    // A decode that ends without a verdict leaves none.
    PixelJudging { file->get() };
    // Returns at once because no decode is under way any more; a count left behind by the one
    // above would make this wait forever.
    EXPECT_EQ(awaited_verdict(file->get()), std::nullopt);
    PixelJudging(file->get()).tell(PixelVerdict::Whole);
    EXPECT_EQ(awaited_verdict(file->get()), PixelVerdict::Whole);
}

TEST(PixelVerdicts, AnAwaitedVerdictWaitsForTheDecodeUnderWay)
{
    TempDir const dir;
    write_text(dir / "photo.png", "pixels");
    auto const file = open_regular_file(dir / "photo.png");
    ASSERT_TRUE(file);
    // The first round ends the wait with a verdict while the decode is still under way, the second
    // by ending the decode without one.
    for (auto const told : { std::optional(PixelVerdict::Damaged), std::optional<PixelVerdict>() }) {
        // Each round needs its own version, or the second would find the first one's verdict and
        // not wait.
        touch(file->get(), told ? 2000 : 3000);
        // Begun before the question is asked, so the other thread is sure to find a decode under
        // way. The optional lets the second round end it early.
        std::optional<PixelJudging> judging(std::in_place, file->get());
        auto asked = std::async(std::launch::async, [&] { return awaited_verdict(file->get()); });
        // Still unanswered after 50 ms, the question is taken to be waiting; known_verdict below
        // answers without waiting.
        EXPECT_EQ(asked.wait_for(50ms), std::future_status::timeout);
        EXPECT_EQ(known_verdict(file->get()), std::nullopt);
        if (told)
            judging->tell(*told);
        else
            judging.reset();
        EXPECT_EQ(asked.get(), told);
    }
}

TEST(PixelVerdicts, TheOldestAreForgottenBeyondTheLimit)
{
    TempDir const dir;
    auto const judged = [&](size_t index) { return open_regular_file(dir / (std::to_string(index) + ".png")).value(); };
    // The `<=` judges one file more than is kept, 4097 in all, so exactly the verdict of file 0 is
    // pushed out. Verdicts left by earlier tests are older still and go before it.
    for (size_t index = 0; index <= KEPT_PIXEL_VERDICTS; ++index) {
        write_text(dir / (std::to_string(index) + ".png"), "pixels");
        PixelJudging(judged(index).get()).tell(PixelVerdict::Whole);
    }
    EXPECT_EQ(known_verdict(judged(0).get()), std::nullopt);
    // File 1 is now the oldest kept, which shows that no more than needed was forgotten.
    EXPECT_EQ(known_verdict(judged(1).get()), PixelVerdict::Whole);
    EXPECT_EQ(known_verdict(judged(KEPT_PIXEL_VERDICTS).get()), PixelVerdict::Whole);
}

} // namespace
} // namespace lumvexa::image_core
