/*
 * Collects what can be told about an image file without decoding its pixels, then writes it out as
 * a JSON record. read_image_info fills the file facts first and the picture facts after them; a
 * failure on the way returns early with what is known so far. build_image_metadata takes that
 * result, probes the path again for the identity fields and puts a failure, if there is one, in
 * the last key.
 */
#include "commands/metadata/image_info.h"

#include "core/path_text.h"
#include "core/text.h"
#include "file_access/file_signature.h"
#include "file_access/image_file.h"
#include "image_core/decoded_image.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace lumvexa {

std::optional<ImageInfo> read_image_info(fs::path const& path)
{
    struct statx facts;
    // With flags 0 links are followed, so size and times are those of the target.
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &facts) != 0)
        return std::nullopt;

    ImageInfo info;
    info.path = to_utf8_lossy(path.native());
    auto const name = path_file_name(path.native());
    // A name that is not valid UTF-8 becomes "unknown", whereas the path above keeps its readable
    // parts.
    info.filename = name && is_valid_utf8(*name) ? std::string(*name) : "unknown";
    info.file_size = facts.stx_size;
    info.modified = format_time_label(timespec { facts.stx_mtime.tv_sec, facts.stx_mtime.tv_nsec });
    // Not every file system records a creation time; the returned mask tells whether stx_btime was
    // filled in.
    info.created = (facts.stx_mask & STATX_BTIME) ? format_time_label(timespec { facts.stx_btime.tv_sec, facts.stx_btime.tv_nsec })
                                                  : format_time_label(std::nullopt);

    using image_core::ImageFailure;
    // The result has two layers: an empty outer one means the file could not be read, an empty
    // inner one that it was read but no format was recognised.
    auto const format = image_core::detect_format(path);
    if (!format) {
        info.failure = ImageFailure { ImageFailure::Kind::NotReadable };
        return info;
    }
    if (!*format) {
        info.format = "Unknown";
        info.failure = ImageFailure { ImageFailure::Kind::Damaged };
        return info;
    }
    info.format = image_core::format_name(**format);
    auto examined = image_core::ImageSource::examine(path, **format);
    if (auto const* failure = std::get_if<ImageFailure>(&examined)) {
        info.failure = *failure;
        return info;
    }
    // The failure case has returned above, so std::get cannot throw. source refers into examined,
    // which must stay alive as long as it is used.
    auto const& source = std::get<image_core::ImageSource>(examined);
    // No pixel is decoded here: the decodes that show, copy or compare the picture judge them.
    if (source.told_verdict() == image_core::PixelVerdict::Damaged) {
        info.failure = ImageFailure { ImageFailure::Kind::Damaged };
        return info;
    }
    // The size as shown, so that everything sized from it takes the picture's shape.
    info.width = source.upright_width();
    info.height = source.upright_height();
    info.color_space = image_core::color_space_text(source.layout());
    return info;
}

Json build_image_metadata(ImageInfo info)
{
    fs::path const path(info.path);
    auto const probe = probe_image_file(path);
    Json record;
    // Copied, not moved, because the branch without a probe uses the path again as the signature.
    record["path"] = info.path;
    record["filename"] = std::move(info.filename);
    record["file_size"] = info.file_size;
    record["width"] = info.width;
    record["height"] = info.height;
    record["format"] = std::move(info.format);
    record["color_space"] = std::move(info.color_space);
    record["modified"] = std::move(info.modified);
    if (probe) {
        record["modified_unix_nanos"] = unix_nanos_text(probe->metadata.st_mtim);
        record["content_signature"] = build_file_signature(path, *probe);
        record["is_symlink"] = probe->is_symlink;
        auto const target = probe->is_symlink ? canonical_link_target(path) : std::nullopt;
        // A link that does not resolve has is_symlink true and a null target.
        record["symlink_target_path"] = target ? Json(*target) : Json(nullptr);
    } else {
        record["modified_unix_nanos"] = "0";
        record["content_signature"] = info.path;
        record["is_symlink"] = false;
        record["symlink_target_path"] = nullptr;
    }
    record["created"] = std::move(info.created);
    if (info.failure) {
        // These are the sizes held by the failure; the record's own width and height stay 0 when
        // read_image_info failed.
        record["failure"] = Json { { "kind", info.failure->kind_word() }, { "width", info.failure->width }, { "height", info.failure->height },
            { "limit_megapixels", image_core::MAX_IMAGE_MEGAPIXELS } };
    } else {
        record["failure"] = nullptr;
    }
    return record;
}

} // namespace lumvexa
