/*
 * Checks the image comparison from its size arithmetic and its cache up to the answers of the
 * prepare_compare_pair command. The pipeline tests share a fixture with a temporary folder, a
 * cache path inside it and a fresh compare engine; they write pictures there, send the command and
 * read the JSON that comes back. The profile flags in that answer show which cache level served a
 * request. Order therefore matters within a test: later requests meet what earlier ones left in
 * memory and on disk, and a lower job id than one already seen counts as outdated work.
 */
#include "commands/compare_pipeline/compare_job.h"

#include "commands/compare_pipeline/compare_engine.h"
#include "core/files.h"
#include "file_access/file_signature.h"
#include "image_core/cache_key.h"
#include "image_core/pixel_verdicts.h"
#include "test_support/run_command.h"
#include "test_support/test_images.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

namespace lumvexa {
namespace {

using namespace lumvexa::testing;

TEST(CompareJob, CommonSize)
{
    // The interface composes its difference view at this size too; both read one table.
    auto const cases = nlohmann::json::parse(read_text(golden_dir() / "common-compare-size.json"));
    // With an empty table the loop below would pass without checking a single size.
    ASSERT_FALSE(cases.empty());
    for (auto const& c : cases) {
        SCOPED_TRACE(c.dump());
        Size const a { c["a"][0], c["a"][1] };
        Size const b { c["b"][0], c["b"][1] };
        std::optional<Size> expected;
        // A null size leaves `expected` empty, which is the answer for a pair where an image has
        // no pixels.
        if (!c["size"].is_null())
            expected = Size { c["size"][0], c["size"][1] };
        EXPECT_EQ(common_compare_size(a, b), expected);
    }
}

TEST(CompareJob, ByteBudgetCacheEvictsTheLeastRecentlyUsed)
{
    ByteBudgetCache<int> cache(100);
    // The last argument is the cost charged to the budget of 100; it has nothing to do with the
    // size of the stored int.
    cache.insert("a", std::make_shared<int const>(1), 40);
    cache.insert("b", std::make_shared<int const>(2), 40);
    EXPECT_EQ(*cache.find("a"), 1); // a is now the most recent
    // a and b already cost 80, and 40 more would make 120, so one entry has to go. The lookup
    // above refreshed a, which leaves b as the oldest; a and c remain at 40 + 40 = 80.
    cache.insert("c", std::make_shared<int const>(3), 40);
    EXPECT_EQ(cache.find("b"), nullptr);
    EXPECT_EQ(cache.total_cost(), 80u);
    cache.insert("a", std::make_shared<int const>(9), 10); // present: the first value stays
    EXPECT_EQ(*cache.find("a"), 1);
    cache.insert("huge", std::make_shared<int const>(4), 101); // over budget: not kept
    EXPECT_EQ(cache.find("huge"), nullptr);
    // Fetched before the next insert, because after that insert the cache has dropped c and could
    // no longer hand it out.
    auto const held = cache.find("c");
    cache.insert("whole", std::make_shared<int const>(5), 100); // exactly the budget: kept, others go
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(*held, 3); // a held value outlives its eviction
}

// Members are built from top to bottom, so `dir` exists when `cache` takes its path from it, and
// they are destroyed in reverse order.
struct ComparePipelineTest : ::testing::Test {
    TempDir dir;
    ScopedEnv cache { "LUMVEXA_CACHE_DIR", (dir / "cache").string() };
    // Starts without a value, so a setting in the developer's shell does not decide whether
    // profile lines are printed.
    ScopedEnv profile { "LUMVEXA_PROFILE_COMPARE", std::nullopt };
    App app;

    // A new engine for each test starts with empty memory caches and no job history, so tests can
    // begin again at low job ids.
    void SetUp() override { app.compare_engine = make_compare_engine(); }

    // Goes through the command rather than run_compare_job, so argument parsing and the JSON form
    // of the answer are tested along with the job.
    Result<Json> prepare(std::filesystem::path const& a, std::filesystem::path const& b, uint64_t job)
    {
        return run_command(app, "prepare_compare_pair", { { "pathA", a.string() }, { "pathB", b.string() }, { "jobId", job } });
    }
};

// The five requests build on one another and cannot be reordered: the first fills the caches, and
// the later ones find them whole, partly removed or out of date.
TEST_F(ComparePipelineTest, ThreeCacheLevels)
{
    write_image(dir / "a.png", 300, 200, 3, pattern);
    // Takes every second pixel of a's pattern and darkens it to 0.8, so the two pictures have the
    // same shape but an RMS clearly above zero.
    write_image(
        dir / "b.jpg", 150, 100, 3, [](uint32_t x, uint32_t y, int c) { return pattern(x * 2, y * 2, c) * 0.8; }, VIPS_FORMAT_UCHAR, "[Q=90]");

    auto const first = prepare(dir / "a.png", dir / "b.jpg", 1);
    ASSERT_TRUE(first) << first.error();
    auto const& metrics = (*first)["metrics"];
    EXPECT_EQ(metrics["width_a"], 300);
    EXPECT_EQ(metrics["height_b"], 100);
    // The smaller picture sets the common size: 300x200 against 150x100 gives 150x100, and its
    // longer side of 150 is already below the 1600 limit.
    EXPECT_EQ(metrics["norm_width"], 150);
    EXPECT_EQ(metrics["norm_height"], 100);
    EXPECT_GT(metrics["rms"].get<double>(), 0.01);
    EXPECT_DOUBLE_EQ(metrics["similarity"].get<double>(), 1 - metrics["rms"].get<double>());
    EXPECT_EQ((*first)["profile"]["metrics_cache_hit"], false);
    EXPECT_EQ((*first)["profile"]["decoded_cache_hit_a"], false);
    EXPECT_EQ((*first)["job_id"], 1);

    // Second request: the metrics file answers.
    auto const second = prepare(dir / "a.png", dir / "b.jpg", 2);
    ASSERT_TRUE(second);
    EXPECT_EQ((*second)["metrics"], metrics);
    EXPECT_EQ((*second)["profile"]["metrics_cache_hit"], true);
    // A metrics hit answers before any picture is decoded or compared, so these stage times keep
    // their initial zero.
    EXPECT_EQ((*second)["profile"]["decode_ms"], 0);
    EXPECT_EQ((*second)["profile"]["rms_ms"], 0);
    EXPECT_EQ((*second)["pair_key"], (*first)["pair_key"]);

    // Metrics file gone: the normalized cache answers and the file comes back.
    std::filesystem::remove_all(dir / "cache" / "compare");
    auto const third = prepare(dir / "a.png", dir / "b.jpg", 3);
    ASSERT_TRUE(third);
    EXPECT_EQ((*third)["metrics"], metrics);
    // The removal touched only the disk. What the engine holds in memory still answers, and both
    // decoded flags are reported as hits along with the normalized one.
    for (auto const* flag : { "decoded_cache_hit_a", "decoded_cache_hit_b", "normalized_cache_hit" })
        EXPECT_EQ((*third)["profile"][flag], true) << flag;
    EXPECT_EQ((*third)["profile"]["metrics_cache_hit"], false);
    // Exactly one directory entry means the metrics file was written again and no temporary file
    // was left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "cache" / "compare" / "metrics"), {}), 1);

    // A touched file has a new signature: a miss everywhere but B's decoded image.
    set_mtime(dir / "a.png", 1000);
    auto const fourth = prepare(dir / "a.png", dir / "b.jpg", 4);
    ASSERT_TRUE(fourth);
    EXPECT_NE((*fourth)["pair_key"], (*first)["pair_key"]);
    EXPECT_EQ((*fourth)["profile"]["normalized_cache_hit"], false);
    EXPECT_EQ((*fourth)["profile"]["decoded_cache_hit_a"], false);
    // B's file was not touched, so its signature still leads to the image decoded for the first
    // request.
    EXPECT_EQ((*fourth)["profile"]["decoded_cache_hit_b"], true);

    // Swapped: another key, the same similarity for images of one size.
    auto const swapped = prepare(dir / "b.jpg", dir / "a.png", 5);
    ASSERT_TRUE(swapped);
    EXPECT_NE((*swapped)["pair_key"], (*fourth)["pair_key"]);
}

// The decoded cache charges width x height x channels x bytes per sample in the picture's own
// format, so deep or float pictures use up the budget faster than 8-bit ones.
TEST_F(ComparePipelineTest, DecodedImagesAreChargedTheBytesTheyHold)
{
    struct Case {
        char const* name;
        int channels;
        VipsBandFormat format;
        uint64_t bytes_per_pixel;
    };
    // The last figure is channels times sample size: 4 channels of 2 bytes make 8 for rgba16.png,
    // and 3 floats of 4 bytes make 12 for float.tif.
    Case const cases[] = {
        { "rgb8.png", 3, VIPS_FORMAT_UCHAR, 3 },
        { "rgba16.png", 4, VIPS_FORMAT_USHORT, 8 },
        { "grey16.png", 1, VIPS_FORMAT_USHORT, 2 },
        { "float.tif", 3, VIPS_FORMAT_FLOAT, 12 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the engine so that total_cost counts this case's two pictures and none from the
        // case before.
        app.compare_engine = make_compare_engine();
        write_image(dir / c.name, 30, 20, c.channels, pattern, c.format);
        write_image(dir / "small.png", 3, 2, 3, pattern);
        ASSERT_TRUE(prepare(dir / c.name, dir / "small.png", 1));
        // For rgba16.png this is 30 * 20 * 8 = 4800 bytes plus 3 * 2 * 3 = 18 for small.png, 4818
        // in all.
        EXPECT_EQ(app.compare_engine->decoded.total_cost(), 30 * 20 * c.bytes_per_pixel + 3 * 2 * 3);
    }
}

TEST_F(ComparePipelineTest, SameFileAndErrors)
{
    write_image(dir / "a.png", 40, 30, 4, pattern);
    auto const same = prepare(dir / "a.png", dir / "a.png", 1);
    ASSERT_TRUE(same) << same.error();
    EXPECT_EQ((*same)["metrics"]["rms"], 0.0);
    EXPECT_EQ((*same)["metrics"]["similarity"], 1.0);
    EXPECT_EQ((*same)["profile"]["decoded_cache_hit_a"], false);
    // Both sides have one signature, so A's decode fills the entry that B then finds, and the file
    // is decoded once.
    EXPECT_EQ((*same)["profile"]["decoded_cache_hit_b"], true);

    write_text(dir / "photo.heic", "heic");
    // A file named as HEIF is read with libheif: one that only claims to be one is damaged.
    EXPECT_EQ(prepare(dir / "a.png", dir / "photo.heic", 3).error(), "Cannot be decoded");
    write_text(dir / "note.txt", "text");
    EXPECT_EQ(prepare(dir / "a.png", dir / "note.txt", 3).error(), "Cannot be decoded");
    EXPECT_EQ(prepare(dir / "missing.png", dir / "a.png", 4).error(), "Cannot be read");
    // A whose header reads but whose pixels do not: its decode failure comes before B's open failure.
    auto const whole = read_text(dir / "a.png");
    write_text(dir / "cut.png", whole.substr(0, whole.size() / 2));
    EXPECT_EQ(prepare(dir / "cut.png", dir / "missing.png", 5).error(), "Cannot be decoded");
    // The negative id is refused while the arguments are read, so it does not matter that neither
    // path names a picture.
    EXPECT_EQ(run_command(app, "prepare_compare_pair", { { "pathA", "a" }, { "pathB", "b" }, { "jobId", -1 } }).error(),
        "invalid args `jobId` for command `prepare_compare_pair`: invalid value: integer `-1`, expected u64");
}

// A picture is decoded as its content says, whatever its name: a misnamed file compares as its
// rightly named copy does, and as that copy itself.
TEST_F(ComparePipelineTest, ComparesPicturesByTheirContentWhateverTheirNames)
{
    // Differs from the pictures under test in size, offset and brightness, so that comparing
    // against it gives an RMS well away from zero.
    write_image(dir / "other.png", 90, 60, 3, [](uint32_t x, uint32_t y, int c) { return pattern(x + 3, y * 2, c) * 0.7; });
    struct Case {
        char const* named;
        char const* misnamed;
    };
    Case const cases[] = {
        { "png.png", "png.jpg" },
        { "jpeg.jpg", "jpeg.png" },
        { "webp.webp", "webp.gif" },
        { "tiff-png.png", "tiff-png.tif" },
    };
    // The id keeps rising over all cases because they share one engine, where a request with a
    // lower id than the last would be cancelled.
    uint64_t job = 1;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.misnamed);
        write_image(dir / c.named, 120, 80, 3, pattern);
        std::filesystem::copy_file(dir / c.named, dir / c.misnamed);
        // Tries the misnamed file once as A and once as B, since each side is opened and decoded
        // for itself.
        for (bool const misnamed_first : { true, false }) {
            auto const pair = [&](char const* name) {
                return misnamed_first ? prepare(dir / name, dir / "other.png", job++) : prepare(dir / "other.png", dir / name, job++);
            };
            auto const named = pair(c.named);
            ASSERT_TRUE(named) << named.error();
            auto const misnamed = pair(c.misnamed);
            ASSERT_TRUE(misnamed) << misnamed.error();
            EXPECT_EQ((*misnamed)["metrics"], (*named)["metrics"]);
            // Without this bound, two answers that were both wrongly zero would count as equal.
            EXPECT_GT((*misnamed)["metrics"]["rms"].get<double>(), 0.01);
        }
        auto const itself = prepare(dir / c.named, dir / c.misnamed, job++);
        ASSERT_TRUE(itself) << itself.error();
        EXPECT_EQ((*itself)["metrics"]["similarity"], 1.0);
        EXPECT_EQ((*itself)["metrics"]["width_b"], 120);
    }
}

// A step of Folder Compare decodes each picture once: the comparison's decode tells whether each
// file's pixels decode, and the metadata answers that without a decode of its own.
TEST_F(ComparePipelineTest, TheComparisonsDecodeTellsWhetherThePixelsDecode)
{
    write_image(dir / "a.png", 40, 30, 3, pattern);
    auto const whole = read_text(dir / "a.png");
    // Half the file keeps the header intact but loses pixel data, so the damage shows only when
    // the pixels are decoded.
    write_text(dir / "cut.png", whole.substr(0, whole.size() / 2));
    // get_metadata succeeds even for a damaged picture and reports the damage in its `failure`
    // field, which is why value() can be taken directly.
    auto const failure = [&](char const* name) { return run_command(app, "get_metadata", { { "path", (dir / name).string() } }).value()["failure"]; };
    // Has to come before the comparison: until something decodes the pixels, the metadata has no
    // damage to report for this file.
    EXPECT_TRUE(failure("cut.png").is_null());
    EXPECT_EQ(prepare(dir / "a.png", dir / "cut.png", 1).error(), "Cannot be decoded");
    EXPECT_TRUE(failure("a.png").is_null());
    EXPECT_EQ(failure("cut.png")["kind"], "damaged");
    // Asks for the recorded verdict itself. A null failure for a.png looks the same before and
    // after its decode, so it alone could not show that the picture was found whole.
    auto const verdict = [&](char const* name) { return image_core::known_verdict(open_regular_file(dir / name).value().get()); };
    EXPECT_EQ(verdict("a.png"), image_core::PixelVerdict::Whole);
    EXPECT_EQ(verdict("cut.png"), image_core::PixelVerdict::Damaged);
}

TEST_F(ComparePipelineTest, ComparesHeifPhotographs)
{
    write_image(dir / "a.heic", 40, 30, 3, pattern);
    // A byte copy under the other extension covers both names, and as both sides decode the same
    // data, lossy coding cannot push the similarity below 1.
    std::filesystem::copy_file(dir / "a.heic", dir / "b.heif");
    auto const same = prepare(dir / "a.heic", dir / "b.heif", 1);
    ASSERT_TRUE(same) << same.error();
    EXPECT_EQ((*same)["metrics"]["similarity"], 1.0);
}

TEST_F(ComparePipelineTest, Cancellation)
{
    write_image(dir / "a.png", 20, 20, 3, pattern);
    // Cancels job 6 before it has started; the engine has to remember the id, so that the request
    // that follows fails while job 7 runs normally.
    ASSERT_TRUE(run_command(app, "cancel_compare_job", { { "jobId", 6 } }));
    EXPECT_EQ(prepare(dir / "a.png", dir / "a.png", 6).error(), "cancelled");
    EXPECT_TRUE(prepare(dir / "a.png", dir / "a.png", 7));

    // A newer job stops an older one at its next checkpoint.
    write_noise_image(dir / "big.jpg", 3000, 2000, 1);
    write_noise_image(dir / "big2.jpg", 3000, 2000, 2);
    Result<Json> older = error("not run");
    std::thread running([&] { older = prepare(dir / "big.jpg", dir / "big2.jpg", 10); });
    // Gives job 10 time to begin, so that job 11 overtakes work already under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(prepare(dir / "a.png", dir / "a.png", 11));
    // `older` is written by the other thread, so it may be read only after the join.
    running.join();
    EXPECT_EQ(older.error(), "cancelled");
}

TEST_F(ComparePipelineTest, InvalidMetricsFilesAreRewritten)
{
    write_image(dir / "a.png", 30, 20, 3, pattern);
    write_image(dir / "b.png", 30, 20, 3, [](uint32_t x, uint32_t y, int c) { return pattern(x + 1, y, c); });
    ASSERT_TRUE(prepare(dir / "a.png", dir / "b.png", 1));
    // The first comparison left a single metrics file in this folder, so the iterator's first
    // entry is that file.
    auto const file = std::filesystem::directory_iterator(dir / "cache" / "compare" / "metrics")->path();
    auto const valid = read_text(file);
    // `from` must occur in the valid text; otherwise find returns npos and replace throws
    // std::out_of_range.
    auto const replace = [&](std::string const& from, std::string const& to) {
        auto text = valid;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // In order: another algorithm version, a missing field, text after the JSON, a width of
    // 4294967296 that is one above the largest uint32_t, and an empty file.
    std::string const invalid[] = {
        replace("rms-fir-bilinear-v1", "rms-fir-bilinear-v2"),
        replace(",\"created_at_ms\"", ",\"created\""),
        valid + "x",
        replace("\"width_a\":30", "\"width_a\":4294967296"),
        "",
    };
    uint64_t job = 2;
    for (auto const& text : invalid) {
        SCOPED_TRACE(text);
        write_text(file, text);
        auto const answer = prepare(dir / "a.png", dir / "b.png", job++);
        ASSERT_TRUE(answer);
        EXPECT_EQ((*answer)["profile"]["metrics_cache_hit"], false);
        // Rejecting the file costs only the RMS step, because the normalized pair is still in
        // memory.
        EXPECT_EQ((*answer)["profile"]["normalized_cache_hit"], true);
        EXPECT_EQ(read_text(file).rfind("{\"version\":\"rms-fir-bilinear-v1\",", 0), 0u);
    }
    // Whitespace around the JSON is accepted, unlike the trailing "x" above, so this file still
    // counts as a hit.
    write_text(file, "  " + valid + "\n");
    EXPECT_EQ((*prepare(dir / "a.png", dir / "b.png", job++))["profile"]["metrics_cache_hit"], true);
}

TEST_F(ComparePipelineTest, ProfileLines)
{
    write_image(dir / "a.png", 30, 20, 3, pattern);
    write_image(dir / "b.png", 30, 20, 3, pattern);
    // "TRUE" passes because letter case is ignored, while "yes" is not an accepted value and must
    // print nothing.
    for (auto const& [value, lines] : { std::pair { "TRUE", 2 }, { "yes", 0 } }) {
        SCOPED_TRACE(value);
        // Otherwise the second pass would be answered by the metrics file of the first and would
        // not reach the RMS stage.
        std::filesystem::remove_all(dir / "cache");
        // Lasts for one pass only. The variable is read at every call, so the existing engine
        // picks it up.
        ScopedEnv const enabled("LUMVEXA_PROFILE_COMPARE", value);
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(prepare(dir / "a.png", dir / "b.png", 1));
        auto const output = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), lines) << output;
        if (lines) {
            EXPECT_EQ(output.find("[compare-profile] job=1 stage=rms ms="), 0u) << output;
            EXPECT_NE(output.find(" hits decoded=(false,false) normalized=false metrics=false\n"), std::string::npos) << output;
        }
    }
}

// A picture stored turned, with the tag that shows it upright, is the same picture as its upright
// copy: the comparison turns it before the common size is taken, and reports the size it shows at.
TEST_F(ComparePipelineTest, ComparesPicturesAsTheyAreShown)
{
    write_image(dir / "upright.tif", 60, 40, 3, pattern);
    // EXIF defines the orientations 1 to 8, and 1 means the picture is shown as stored.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        auto const tagged = dir / ("o" + std::to_string(orientation) + ".tif");
        write_oriented_image(tagged, 60, 40, 3, pattern, orientation);
        for (auto const& [a, b] : { std::pair { tagged, dir / "upright.tif" }, std::pair { dir / "upright.tif", tagged } }) {
            // What a run that compared the stored pixels left behind answers for no turned picture.
            auto const signature_a = compute_file_signature(a);
            auto const signature_b = compute_file_signature(b);
            // Plants made-up figures under the key that untagged files use. Orientation 1 must
            // find them; for 2 to 8 a hit would bring back the similarity of 0.813 instead of 1.
            write_text(metrics_cache_path(image_core::compute_cache_key({ "metrics", signature_a, signature_b, COMPARE_ALGORITHM })),
                serialize_cached_metrics(signature_a, signature_b, CompareResult { 0.187, 0.813, 40, 60, 60, 40, 40, 27 }, 1));
            auto const answer = prepare(a, b, uint64_t(orientation));
            ASSERT_TRUE(answer) << answer.error();
            EXPECT_EQ((*answer)["profile"]["metrics_cache_hit"], orientation == 1);
            // Here the answer is the planted record itself, so its figures say nothing about the
            // pixels.
            if (orientation == 1)
                continue;
            auto const& metrics = (*answer)["metrics"];
            EXPECT_EQ(metrics["similarity"], 1.0);
            EXPECT_EQ(metrics["rms"], 0.0);
            for (auto const* side : { "_a", "_b" }) {
                // Orientations 5 to 8 swap the axes, so those files store 40x60, yet the size
                // reported is the shown 60x40.
                EXPECT_EQ(metrics[std::string("width") + side], 60);
                EXPECT_EQ(metrics[std::string("height") + side], 40);
            }
            EXPECT_EQ(metrics["norm_width"], 60);
            EXPECT_EQ(metrics["norm_height"], 40);
        }
    }
}

// Untagged files, and files tagged as stored, keep the figures and the cache names they had before
// pictures were turned: a metrics file written then still answers.
TEST_F(ComparePipelineTest, UntaggedFilesKeepTheirFiguresAndCacheNames)
{
    write_image(dir / "a.png", 300, 200, 3, pattern);
    write_image(dir / "b.png", 150, 100, 3, [](uint32_t x, uint32_t y, int c) { return pattern(x * 2 + 1, y * 2, c) * 0.8; });
    write_oriented_image(
        dir / "c.tif", 150, 100, 3, [](uint32_t x, uint32_t y, int c) { return pattern(x * 2, y * 2 + 1, c) * 0.9; }, 1);
    struct Case {
        char const* a;
        char const* b;
        double rms;
    };
    // The figures as measured before pictures were turned.
    Case const cases[] = {
        { "a.png", "b.png", 0.13833611613987212 },
        { "a.png", "c.tif", 0.1127006910747287 },
        { "b.png", "c.tif", 0.1412409027501596 },
    };
    // The first two cases shrink a.png from 300x200 to 150x100, which also pins the resampling;
    // the third compares equal sizes without a resize.
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        auto const answer = prepare(dir / c.a, dir / c.b, 1);
        ASSERT_TRUE(answer) << answer.error();
        // Allows a difference of only a few units in the last place, so a change in cropping,
        // filtering or summing shows up here.
        EXPECT_DOUBLE_EQ((*answer)["metrics"]["rms"].get<double>(), c.rms);
        auto const signature_a = compute_file_signature(dir / c.a);
        auto const signature_b = compute_file_signature(dir / c.b);
        // Spells out the key's parts and their order. Changing either would leave existing cache
        // files unfound.
        EXPECT_EQ((*answer)["pair_key"], image_core::compute_cache_key({ "pair", signature_a, signature_b, COMPARE_ALGORITHM }));
        EXPECT_TRUE(std::filesystem::is_regular_file(
            metrics_cache_path(image_core::compute_cache_key({ "metrics", signature_a, signature_b, COMPARE_ALGORITHM }))));
    }
}

// With no resize the RMS is ImageMagick's normalised RMSE of the same pixels.
TEST_F(ComparePipelineTest, RmsAgreesWithImageMagick)
{
    if (std::system("/usr/bin/compare -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick is not installed";
    write_image(dir / "a.png", 300, 200, 3, pattern);
    // The modulo keeps samples within 0 to 255. At 300x200 there are 60,000 pixels, fewer than the
    // sampling minimum of about 180,000, so every pixel counts, as it does in ImageMagick.
    write_image(dir / "b.png", 300, 200, 3, [](uint32_t x, uint32_t y, int c) { return double((x * y + c * 90) % 256); });
    auto const ours = prepare(dir / "a.png", dir / "b.png", 1);
    ASSERT_TRUE(ours);
    // compare prints the figure to stderr, hence the redirect into the pipe, and `null:` discards
    // the difference image.
    std::string const command = "/usr/bin/compare -metric RMSE " + (dir / "a.png").string() + " " + (dir / "b.png").string() + " null: 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    char buffer[256] = {};
    size_t const length = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    ::pclose(pipe);
    std::string const output(buffer, length);
    // The output has the absolute error first and the normalised one in parentheses; std::stod
    // stops at the closing parenthesis.
    auto const open = output.find('(');
    ASSERT_NE(open, std::string::npos) << output;
    double const theirs = std::stod(output.substr(open + 1));
    EXPECT_NEAR((*ours)["metrics"]["rms"].get<double>(), theirs, 1e-3) << output;
}

} // namespace
} // namespace lumvexa
