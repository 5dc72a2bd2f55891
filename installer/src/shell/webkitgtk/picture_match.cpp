/*
 * Decides whether one 32-bit pixel picture shows another. A wanted point counts as present when
 * the seen picture has a colour within colour_step on each channel at the same place or within
 * reach points of it. shows_picture accepts the picture while the missing count stays at or under
 * missing_share of all points.
 */
#include "shell/webkitgtk/picture_match.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace molvex::shell::webkitgtk {
namespace {

constexpr int colour_step = 48;
constexpr int reach = 3;
constexpr double missing_share = 0.002;

// Both terms are widened to ptrdiff_t before multiplying, so tall or wide rows cannot overflow
// int; each point takes four bytes.
const unsigned char* point(PixelRows rows, int x, int y) {
    return rows.data + static_cast<std::ptrdiff_t>(y) * rows.stride + static_cast<std::ptrdiff_t>(x) * 4;
}

// The colour channels lie in the first three bytes whatever their order.
bool alike(const unsigned char* a, const unsigned char* b) {
    for (int c = 0; c < 3; ++c) {
        if (std::abs(a[c] - b[c]) > colour_step) return false;
    }
    return true;
}

// Searches a square of up to 7 by 7 points around (x, y), clipped to the seen picture's edges.
bool shown_near(PixelRows seen, const unsigned char* colour, int x, int y) {
    for (int ny = std::max(0, y - reach); ny <= std::min(seen.height - 1, y + reach); ++ny) {
        for (int nx = std::max(0, x - reach); nx <= std::min(seen.width - 1, x + reach); ++nx) {
            if (alike(point(seen, nx, ny), colour)) return true;
        }
    }
    return false;
}

}  // namespace

long missing_points(PixelRows seen, PixelRows wanted, long give_up_after) {
    long missing = 0;
    for (int y = 0; y < wanted.height; ++y) {
        for (int x = 0; x < wanted.width; ++x) {
            const unsigned char* colour = point(wanted, x, y);
            if (alike(point(seen, x, y), colour) || shown_near(seen, colour, x, y)) continue;
            // Returns give_up_after + 1 once the count passes it, so a page that is plainly not
            // drawn yet is not scanned to the end.
            if (++missing > give_up_after) return missing;
        }
    }
    return missing;
}

bool shows_picture(PixelRows seen, PixelRows wanted) {
    if (wanted.width <= 0 || wanted.height <= 0) return true;
    if (seen.width != wanted.width || seen.height != wanted.height) return false;
    // An 800 by 600 picture has 480000 points, and 0.002 of that allows 960 missing. The sizes
    // checked equal above matter here, because missing_points reads seen at wanted's coordinates.
    const auto allowed = static_cast<long>(missing_share * wanted.width * wanted.height);
    return missing_points(seen, wanted, allowed) <= allowed;
}

}  // namespace molvex::shell::webkitgtk
