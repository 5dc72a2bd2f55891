#include "shell/webkitgtk/window_fit.h"

#include <algorithm>
#include <cmath>

namespace molvex::shell::webkitgtk {

WindowFit fit_window(Extent page, double text_scale, Area work_area) {
    if (!(text_scale > 0.0) || page.width <= 0 || page.height <= 0) return {page, 1.0};
    const double room = std::min(static_cast<double>(work_area.width) / page.width,
                                 static_cast<double>(work_area.height) / page.height);
    double scale = text_scale;
    if (scale > 1.0) scale = std::max(1.0, std::min(scale, room));
    // A work area smaller than the page, as a small screen at a device scale leaves: all of the
    // window stays on it, the page zoomed out to fit.
    if (room > 0.0) scale = std::min(scale, room);
    const Extent window{static_cast<int>(std::lround(page.width * scale)),
                        static_cast<int>(std::lround(page.height * scale))};
    return {window, scale / text_scale};
}

namespace {

// The start of a span of `length` on [start, start + room): centred where it fits, else its far end
// on the room when `keep_far_end` holds, its start otherwise.
int place_span(int start, int room, int length, bool keep_far_end) {
    if (length <= room) return start + (room - length) / 2;
    return keep_far_end ? start + room - length : start;
}

}  // namespace

Area place_window(Extent window, Area work_area) {
    return {place_span(work_area.x, work_area.width, window.width, true),
            place_span(work_area.y, work_area.height, window.height, false), window.width, window.height};
}

}  // namespace molvex::shell::webkitgtk
