#include "commands/compare_pipeline/compare_job.h"

#include "core/files.h"
#include "core/text.h"
#include "file_access/file_signature.h"
#include "file_access/security_scope.h"
#include "image_core/cache_key.h"
#include "image_core/pixel_rows.h"
#include "image_core/resample.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace lumvexa {

namespace {

using image_core::DecodedImage;
using Clock = std::chrono::steady_clock;
using DecodedPointer = std::shared_ptr<DecodedImage const>;

uint64_t ms_between(Clock::time_point from, Clock::time_point to)
{
    auto const elapsed = to - from;
    return elapsed.count() < 0 ? 0 : uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

uint64_t elapsed_ms(Clock::time_point since)
{
    return ms_between(since, Clock::now());
}

uint32_t saturating_pixels(Size size)
{
    return uint32_t(std::min<uint64_t>(uint64_t(size.width) * size.height, UINT32_MAX));
}

// The bytes the image holds in its own layout (16-bit and float images hold more than RGBA8).
uint64_t decoded_cost(DecodedImage const& image)
{
    return uint64_t(image.row_bytes()) * image.height;
}

// The job as its stages see it. Each stage ends at a checkpoint, where a job that a newer one or a
// cancellation passed stops.
struct CompareRun {
    CompareEngine& engine;
    uint64_t job_id;

    [[nodiscard]] Result<void> checkpoint() const
    {
        if (engine.is_cancelled(job_id))
            return error(COMPARE_CANCELLED);
        return {};
    }
};

// What names the pair in the caches: the files' signatures, the orientations their pictures are
// turned by, and the keys made of them.
struct PairKeys {
    std::string signature_a;
    std::string signature_b;
    int orientation_a { 1 };
    int orientation_b { 1 };
    std::string pair_key;
    fs::path metrics_file;
};

struct Loaded {
    DecodedPointer image;
    bool from_cache { false };
};

// One side before decoding: its image when the decoded cache holds it, else its file opened up to
// the header.
struct SideSource {
    Loaded cached;
    std::optional<image_core::ImageSource> file;

    // The size the picture shows at, known before any pixel is decoded.
    [[nodiscard]] Size size() const
    {
        return cached.image ? Size { cached.image->width, cached.image->height } : Size { file->upright_width(), file->upright_height() };
    }
};

// B is absent when A and B are one file.
struct PairSources {
    SideSource a;
    std::optional<SideSource> b;
};

// One side brought to the common size: its decoded image and its resized pixels (none when there is
// no common size or the job was cancelled meanwhile).
struct PreparedSide {
    Loaded loaded;
    Clock::time_point decoded_at;
    std::vector<uint8_t> resized;
};

struct PreparedSides {
    PreparedSide a;
    PreparedSide b;
};

// The EXIF orientation the file's header names; 1 when it cannot be read (the open that follows
// reports why).
int stored_orientation(fs::path const& path)
{
    auto const source = image_core::open_image_file(path);
    return source ? source->orientation() : 1;
}

// The key of `kind` for the pair. Pictures shown as they are stored keep the key they had before
// pictures were turned upright; a turned one names its turn, so no figure of its stored pixels
// answers for it.
std::string pair_cache_key(char const* kind, PairKeys const& keys)
{
    if (keys.orientation_a == 1 && keys.orientation_b == 1)
        return image_core::compute_cache_key({ kind, keys.signature_a, keys.signature_b, COMPARE_ALGORITHM });
    std::string const turns = std::to_string(keys.orientation_a) + "," + std::to_string(keys.orientation_b);
    return image_core::compute_cache_key({ kind, keys.signature_a, keys.signature_b, COMPARE_ALGORITHM, "upright", turns });
}

PairKeys pair_keys(fs::path const& path_a, fs::path const& path_b)
{
    PairKeys keys;
    keys.signature_a = compute_file_signature(path_a);
    keys.signature_b = compute_file_signature(path_b);
    keys.orientation_a = stored_orientation(path_a);
    keys.orientation_b = keys.signature_b == keys.signature_a ? keys.orientation_a : stored_orientation(path_b);
    keys.pair_key = pair_cache_key("pair", keys);
    keys.metrics_file = metrics_cache_path(pair_cache_key("metrics", keys));
    return keys;
}

// The metrics an earlier run of the pair stored.
std::optional<CompareResult> stored_metrics(PairKeys const& keys)
{
    auto const text = read_regular_file(keys.metrics_file, METRICS_FILE_MAX_BYTES);
    return text ? read_cached_metrics(*text, keys.signature_a, keys.signature_b) : std::nullopt;
}

// Decodes the side into the decoded cache unless the cache gave its image, then resizes it. Any
// thread.
Result<PreparedSide> prepare_side(CompareRun const& run, std::string const& signature, SideSource side, std::optional<Size> size)
{
    Loaded loaded = std::move(side.cached);
    if (!loaded.image) {
        auto const decoded = std::make_shared<DecodedImage const>(TRY(side.file->decode_upright()));
        run.engine.decoded.insert(signature, decoded, decoded_cost(*decoded));
        loaded = { decoded, false };
    }
    PreparedSide prepared { std::move(loaded), Clock::now(), {} };
    if (size && !run.engine.is_cancelled(run.job_id))
        prepared.resized = resize_to_rgba(*prepared.loaded.image, *size);
    return prepared;
}

// Both sides' sources, headers only: with the common size known before any pixel is decoded, each
// side is decoded and resized without waiting for the other. A's own failure comes first, even its
// decode failure before B's open failure.
Result<PairSources> open_sources(CompareRun const& run, fs::path const& path_a, fs::path const& path_b, PairKeys const& keys)
{
    bool const same_file = keys.signature_a == keys.signature_b;
    PairSources sources;
    sources.a.cached = { run.engine.decoded.find(keys.signature_a), true };
    if (!same_file)
        sources.b.emplace().cached = { run.engine.decoded.find(keys.signature_b), true };
    if (!sources.a.cached.image)
        sources.a.file.emplace(TRY(image_core::open_image_file(path_a)));
    if (sources.b && !sources.b->cached.image) {
        auto opened = image_core::open_image_file(path_b);
        if (!opened) {
            TRY(prepare_side(run, keys.signature_a, std::move(sources.a), std::nullopt));
            TRY(run.checkpoint());
            return opened.release_error();
        }
        sources.b->file.emplace(opened.release_value());
    }
    return sources;
}

// Both sides decoded and resized to `size`, B on a thread of its own; one file stands for both.
Result<PreparedSides> prepare_sides(CompareRun const& run, PairKeys const& keys, PairSources sources, std::optional<Size> size)
{
    bool const same_file = !sources.b;
    std::future<Result<PreparedSide>> preparing_b;
    if (!same_file)
        preparing_b = std::async(std::launch::async, [&] { return prepare_side(run, keys.signature_b, std::move(*sources.b), size); });
    auto a = TRY(prepare_side(run, keys.signature_a, std::move(sources.a), size));
    TRY(run.checkpoint());
    PreparedSide b = same_file ? PreparedSide { { a.loaded.image, run.engine.decoded.find(keys.signature_b) != nullptr }, a.decoded_at, a.resized }
                               : TRY(preparing_b.get());
    TRY(run.checkpoint());
    return PreparedSides { std::move(a), std::move(b) };
}

// The pair at the common size: from the normalized cache, else decoded and resized into it.
Result<std::shared_ptr<NormalizedPair const>> normalized_pair(CompareRun const& run, fs::path const& path_a, fs::path const& path_b,
    PairKeys const& keys, CompareProfile& profile)
{
    if (auto pair = run.engine.normalized.find(keys.pair_key)) {
        profile.decoded_cache_hit_a = profile.decoded_cache_hit_b = profile.normalized_cache_hit = true;
        return pair;
    }
    auto const decode_started = Clock::now();
    auto sources = TRY(open_sources(run, path_a, path_b, keys));
    Size const size_a = sources.a.size();
    auto const size = common_compare_size(size_a, sources.b ? sources.b->size() : size_a);
    auto sides = TRY(prepare_sides(run, keys, std::move(sources), size));
    auto const decoded_at = std::max(sides.a.decoded_at, sides.b.decoded_at);
    profile.decode_ms = ms_between(decode_started, decoded_at);
    profile.decoded_cache_hit_a = sides.a.loaded.from_cache;
    profile.decoded_cache_hit_b = sides.b.loaded.from_cache;
    if (!size)
        return error(IMAGES_CANNOT_BE_NORMALIZED);
    TRY(run.checkpoint());
    DecodedImage const& image_a = *sides.a.loaded.image;
    DecodedImage const& image_b = *sides.b.loaded.image;
    auto normalized = std::make_shared<NormalizedPair const>(NormalizedPair { size->width, size->height, std::move(sides.a.resized),
        std::move(sides.b.resized), image_a.width, image_a.height, image_b.width, image_b.height });
    profile.normalize_ms = elapsed_ms(decoded_at);
    run.engine.normalized.insert(keys.pair_key, normalized, normalized->a.size() + normalized->b.size());
    return normalized;
}

// The RMS and similarity of the pair, with the sizes it was made from.
CompareResult measure(NormalizedPair const& pair)
{
    auto const [rms, similarity] = rms_similarity(pair);
    return { similarity, rms, pair.source_width_a, pair.source_height_a, pair.source_width_b, pair.source_height_b, pair.width, pair.height };
}

// The metrics file for the next run of the pair; a failed write costs that run the work only.
void store_metrics(PairKeys const& keys, CompareResult const& metrics)
{
    auto const now = std::chrono::system_clock::now().time_since_epoch();
    uint64_t const created_at_ms = now.count() < 0 ? 0 : uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    static_cast<void>(write_file_atomic(keys.metrics_file, serialize_cached_metrics(keys.signature_a, keys.signature_b, metrics, created_at_ms), Flush::No));
}

void log_profile_stage(uint64_t job_id, char const* stage, uint64_t ms)
{
    if (compare_profile_enabled())
        std::fprintf(stderr, "[compare-profile] job=%llu stage=%s ms=%llu\n", static_cast<unsigned long long>(job_id), stage,
            static_cast<unsigned long long>(ms));
}

void log_profile_summary(uint64_t job_id, std::string const& pair_key, CompareProfile const& p)
{
    if (!compare_profile_enabled())
        return;
    auto const flag = [](bool value) { return value ? "true" : "false"; };
    std::fprintf(stderr, "[compare-profile] job=%llu pair=%s total=%llu decode=%llu normalize=%llu rms=%llu hits decoded=(%s,%s) normalized=%s metrics=%s\n",
        static_cast<unsigned long long>(job_id), pair_key.c_str(), static_cast<unsigned long long>(p.total_ms),
        static_cast<unsigned long long>(p.decode_ms), static_cast<unsigned long long>(p.normalize_ms), static_cast<unsigned long long>(p.rms_ms),
        flag(p.decoded_cache_hit_a), flag(p.decoded_cache_hit_b), flag(p.normalized_cache_hit), flag(p.metrics_cache_hit));
}

// The answer with the job's total time, logged when profiling.
PreparedComparePair finished(PreparedComparePair answer, Clock::time_point started)
{
    answer.profile.total_ms = elapsed_ms(started);
    log_profile_summary(answer.job_id, answer.pair_key, answer.profile);
    return answer;
}

std::optional<uint32_t> as_u32(Json const& value)
{
    if (!value.is_number_integer())
        return std::nullopt;
    if (value.is_number_unsigned())
        return value.get<uint64_t>() <= UINT32_MAX ? std::optional(uint32_t(value.get<uint64_t>())) : std::nullopt;
    auto const number = value.get<int64_t>();
    return number >= 0 && number <= int64_t(UINT32_MAX) ? std::optional(uint32_t(number)) : std::nullopt;
}

} // namespace

Json to_json(CompareResult const& r)
{
    Json json;
    json["similarity"] = r.similarity;
    json["rms"] = r.rms;
    json["width_a"] = r.width_a;
    json["height_a"] = r.height_a;
    json["width_b"] = r.width_b;
    json["height_b"] = r.height_b;
    json["norm_width"] = r.norm_width;
    json["norm_height"] = r.norm_height;
    return json;
}

Json to_json(PreparedComparePair const& pair)
{
    Json profile;
    profile["decoded_cache_hit_a"] = pair.profile.decoded_cache_hit_a;
    profile["decoded_cache_hit_b"] = pair.profile.decoded_cache_hit_b;
    profile["normalized_cache_hit"] = pair.profile.normalized_cache_hit;
    profile["metrics_cache_hit"] = pair.profile.metrics_cache_hit;
    profile["decode_ms"] = pair.profile.decode_ms;
    profile["normalize_ms"] = pair.profile.normalize_ms;
    profile["rms_ms"] = pair.profile.rms_ms;
    profile["total_ms"] = pair.profile.total_ms;
    Json json;
    json["job_id"] = pair.job_id;
    json["pair_key"] = pair.pair_key;
    json["metrics"] = to_json(pair.metrics);
    json["profile"] = std::move(profile);
    return json;
}

std::optional<Size> common_compare_size(Size a, Size b)
{
    uint32_t const pixels_a = saturating_pixels(a);
    uint32_t const pixels_b = saturating_pixels(b);
    if (pixels_a == 0 || pixels_b == 0)
        return std::nullopt;
    Size size = pixels_b < pixels_a ? b : a;
    uint32_t const longer = std::max(size.width, size.height);
    if (longer > COMPARE_MAX_SIDE) {
        double const scale = double(COMPARE_MAX_SIDE) / longer;
        auto const scaled = [scale](uint32_t side) { return std::max<uint32_t>(1, uint32_t(std::clamp(side * scale, 0.0, 4294967295.0))); };
        size = { scaled(size.width), scaled(size.height) };
    }
    return size;
}

std::vector<uint8_t> resize_to_rgba(DecodedImage const& image, Size size)
{
    if (image.width == 0 || image.height == 0)
        return std::vector<uint8_t>(size_t(size.width) * size.height * 4, 0);
    double const w = image.width;
    double const h = image.height;
    double const ratio = double(size.width) / size.height;
    image_core::CropBox box;
    if (w / h > ratio) {
        double const left = std::max(0.0, (w - h * ratio) * 0.5);
        box = { left, 0, left + h * ratio, h };
    } else {
        double const top = std::max(0.0, (h - w / ratio) * 0.5);
        box = { 0, top, w, top + w / ratio };
    }
    image_core::ResampleSource const rows { image.width, image.height, [&](uint32_t y, uint8_t* out) { image_core::read_rgba8_row(image, y, out); } };
    // A and B are resized at the same time; each takes half of the cores there are, up to four.
    static unsigned const bands = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
    return image_core::resample_rgba(rows, box, size.width, size.height, image_core::ResamplePath::Fast, bands);
}

RmsSimilarity rms_similarity(NormalizedPair const& pair)
{
    uint64_t const n = uint64_t(pair.width) * pair.height;
    if (n == 0)
        return { 1.0, 0.0 };
    uint64_t const stride = std::max<uint64_t>(1, uint64_t(std::sqrt(double(n) / 180000.0)));
    double sum = 0;
    for (uint64_t y = 0; y < pair.height; y += stride) {
        for (uint64_t x = 0; x < pair.width; x += stride) {
            size_t const at = size_t(y * pair.width + x) * 4;
            for (int c = 0; c < 3; ++c) {
                double const difference = double(pair.a[at + c]) - double(pair.b[at + c]);
                sum += difference * difference;
            }
        }
    }
    double const count = double((pair.width + stride - 1) / stride) * double((pair.height + stride - 1) / stride) * 3;
    double const rms = std::sqrt(sum / count) / 255.0;
    return { rms, std::max(0.0, 1.0 - rms) };
}

fs::path metrics_cache_path(std::string const& metrics_key)
{
    return app_cache_dir() / "compare" / "metrics" / (metrics_key + ".json");
}

std::optional<CompareResult> read_cached_metrics(std::string_view text, std::string const& signature_a, std::string const& signature_b)
{
    auto const json = Json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    auto const string_at = [&](char const* key) -> std::optional<std::string> {
        auto const it = json.find(key);
        return it != json.end() && it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
    };
    auto const created = json.find("created_at_ms");
    auto const metrics = json.find("metrics");
    if (string_at("version") != COMPARE_ALGORITHM || string_at("signature_a") != signature_a || string_at("signature_b") != signature_b)
        return std::nullopt;
    if (created == json.end() || !created->is_number_integer() || (!created->is_number_unsigned() && created->get<int64_t>() < 0))
        return std::nullopt;
    if (metrics == json.end() || !metrics->is_object())
        return std::nullopt;
    auto const number_at = [&](char const* key) -> std::optional<double> {
        auto const it = metrics->find(key);
        return it != metrics->end() && it->is_number() ? std::optional(it->get<double>()) : std::nullopt;
    };
    auto const u32_at = [&](char const* key) -> std::optional<uint32_t> {
        auto const it = metrics->find(key);
        return it != metrics->end() ? as_u32(*it) : std::nullopt;
    };
    auto const similarity = number_at("similarity");
    auto const rms = number_at("rms");
    auto const width_a = u32_at("width_a"), height_a = u32_at("height_a"), width_b = u32_at("width_b"), height_b = u32_at("height_b");
    auto const norm_width = u32_at("norm_width"), norm_height = u32_at("norm_height");
    if (!similarity || !rms || !width_a || !height_a || !width_b || !height_b || !norm_width || !norm_height)
        return std::nullopt;
    return CompareResult { *similarity, *rms, *width_a, *height_a, *width_b, *height_b, *norm_width, *norm_height };
}

std::string serialize_cached_metrics(std::string const& signature_a, std::string const& signature_b, CompareResult const& metrics, uint64_t created_at_ms)
{
    Json json;
    json["version"] = COMPARE_ALGORITHM;
    json["signature_a"] = signature_a;
    json["signature_b"] = signature_b;
    json["metrics"] = to_json(metrics);
    json["created_at_ms"] = created_at_ms;
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool compare_profile_enabled()
{
    char const* value = std::getenv("LUMVEXA_PROFILE_COMPARE");
    if (!value || !is_valid_utf8(value))
        return false;
    std::string_view const text(value);
    if (text == "1")
        return true;
    if (text.size() != 4)
        return false;
    return std::equal(text.begin(), text.end(), "true", [](char c, char t) { return (c >= 'A' && c <= 'Z' ? char(c + 32) : c) == t; });
}

Result<PreparedComparePair> run_compare_job(CompareEngine& engine, fs::path const& path_a, fs::path const& path_b, uint64_t job_id)
{
    static_cast<void>(start_security_scoped_access(path_a));
    static_cast<void>(start_security_scoped_access(path_b));
    engine.raise_generation(job_id);
    auto const started = Clock::now();
    CompareRun const run { engine, job_id };
    TRY(run.checkpoint());

    PairKeys const keys = pair_keys(path_a, path_b);
    PreparedComparePair answer;
    answer.job_id = job_id;
    answer.pair_key = keys.pair_key;
    CompareProfile& profile = answer.profile;
    if (auto const stored = stored_metrics(keys)) {
        answer.metrics = *stored;
        profile.metrics_cache_hit = true;
        return finished(std::move(answer), started);
    }

    auto const pair = TRY(normalized_pair(run, path_a, path_b, keys, profile));
    TRY(run.checkpoint());
    auto const measure_started = Clock::now();
    answer.metrics = measure(*pair);
    log_profile_stage(job_id, "rms", elapsed_ms(measure_started));
    TRY(run.checkpoint());
    store_metrics(keys, answer.metrics);
    profile.rms_ms = elapsed_ms(measure_started);
    TRY(run.checkpoint());
    return finished(std::move(answer), started);
}

} // namespace lumvexa
