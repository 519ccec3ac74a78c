#pragma once

// The image directories of a TIFF file, as far as the choice of the image a copy
// is made from depends on them. Read with pread: the file's offset stays.

#include <cstdint>
#include <vector>

namespace lumvexa::image_core {

// An image a TIFF file marks as a reduced-resolution copy of its first page, named as libvips'
// TIFF decoder takes it: a page of the main chain, or a sub-image of the first page.
struct ReducedTiffImage {
    uint32_t width { 0 };
    uint32_t height { 0 };
    // Its place in the main chain of directories; 0 for a sub-image.
    int page { 0 };
    // Its place among the first page's sub-images; -1 for a page of the main chain.
    int subifd { -1 };

    bool operator==(ReducedTiffImage const&) const = default;
};

// The reduced-resolution copies of the first page of the TIFF file `fd`: the pages that follow it
// marked as such (until the first that is not), and its sub-images marked as such; only those
// smaller than the first page and of its shape. Nothing when the file holds none or its
// directories cannot be read.
[[nodiscard]] std::vector<ReducedTiffImage> reduced_first_page_images(int fd);

} // namespace lumvexa::image_core
