// Whether the view's drawing holds what the page painted: plain arithmetic on 32-bit pixels
// (cairo's RGB24 and ARGB32 rows), apart from GTK.
#pragma once

namespace molvex::shell::webkitgtk {

struct PixelRows {
    const unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes from one row to the next
};

// Points of `wanted` whose colour `seen` (of the same size) lacks near their place: within 3
// points, give or take 48 in each channel. Counting stops once it passes `give_up_after`.
long missing_points(PixelRows seen, PixelRows wanted, long give_up_after);

// Hardly any point of `wanted` is missing from `seen`: at most 0.2 %. Animations that moved on a
// frame or two shift shades and places by a few points; a text, a button or a column that is not
// drawn yet leaves thousands of points unmatched.
bool shows_picture(PixelRows seen, PixelRows wanted);

}  // namespace molvex::shell::webkitgtk
