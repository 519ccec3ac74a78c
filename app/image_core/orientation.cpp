/*
 * Turns an EXIF orientation into a rotation and mirrors, and carries them out with libvips. The
 * tag goes from orientation_of through upright_turn to apply_turn; decoded pixels are wrapped as a
 * libvips image, turned by the same function and copied back in their own layout.
 */
#include "image_core/orientation.h"

namespace lumvexa::image_core {

int orientation_of(VipsImage* image)
{
    int const orientation = vips_image_get_orientation(image);
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

Turn upright_turn(int orientation)
{
    switch (orientation) {
    case 2: return { 0, true, false };
    case 3: return { 180, false, false };
    // A half turn and a left–right mirror together make a top–bottom mirror.
    case 4: return { 180, true, false };
    // Rotating and then mirroring moves a stored pixel (x, y) to (y, x).
    case 5: return { 90, true, false };
    case 6: return { 90, false, false };
    case 7: return { 270, true, false };
    case 8: return { 270, false, false };
    default: return {};
    }
}

bool swaps_sides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

bool apply_turn(VipsImagePtr& image, Turn const& turn)
{
    // Indexed by quarter turns: 270 / 90 is 3, D270. Negative degrees would index before the
    // array.
    static constexpr VipsAngle ANGLES[] = { VIPS_ANGLE_D0, VIPS_ANGLE_D90, VIPS_ANGLE_D180, VIPS_ANGLE_D270 };
    if (turn.degrees != 0 && !replace(image, [&](VipsImage* in, VipsImage** out) { return vips_rot(in, out, ANGLES[turn.degrees / 90 % 4], nullptr); }))
        return false;
    if (turn.flip_horizontal && !replace(image, [](VipsImage* in, VipsImage** out) { return vips_flip(in, out, VIPS_DIRECTION_HORIZONTAL, nullptr); }))
        return false;
    if (turn.flip_vertical && !replace(image, [](VipsImage* in, VipsImage** out) { return vips_flip(in, out, VIPS_DIRECTION_VERTICAL, nullptr); }))
        return false;
    return true;
}

Result<DecodedImage> apply_turn(DecodedImage const& image, Turn const& turn)
{
    auto wrapped = TRY(wrap_decoded(image));
    if (!apply_turn(wrapped, turn))
        return error(take_vips_error());
    return decoded_from(wrapped.get(), image.layout);
}

} // namespace lumvexa::image_core
