// Where the fixed-size window goes and how large it is drawn, from the screen's work area and the
// desktop's text scale. Plain arithmetic on GDK's logical pixels, apart from GTK.
#pragma once

namespace molvex::shell::webkitgtk {

struct Extent {
    int width = 0;
    int height = 0;
};

struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct WindowFit {
    Extent window;      // the window's size
    double zoom = 1.0;  // the web view's zoom level on top of the text scale
};

// WebKitGTK zooms the page by the desktop's text scale. The window grows by the same factor, as far
// as the work area has room, so that the page keeps its own size in CSS pixels; where the room runs
// out the view zooms back by what is missing. A work area smaller than the page itself (in GDK's
// logical pixels, so also a screen at a device scale) shrinks window and page to fit it.
WindowFit fit_window(Extent page, double text_scale, Area work_area);

// Centred on the work area. Along an edge it does not fit, the window keeps its top, where its title
// bar is, and its right end, where its close button is, on the work area.
Area place_window(Extent window, Area work_area);

}  // namespace molvex::shell::webkitgtk
