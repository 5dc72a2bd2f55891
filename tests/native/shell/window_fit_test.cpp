// The fixed-size window's size under the desktop's text scale and on small work areas, and its place on the work area.
#include "shell/webkitgtk/window_fit.h"

#include <gtest/gtest.h>

namespace molvex::shell::webkitgtk {
namespace {

constexpr Extent page{780, 520};
constexpr Area screen_1280x800{0, 0, 1280, 800};

TEST(WindowFit, GrowsWithTheTextScaleAsFarAsTheWorkAreaAllows) {
    struct Case {
        double text_scale;
        Area work_area;
        Extent window;
        double zoom;
    };
    const Case cases[] = {
        {1.0, screen_1280x800, {780, 520}, 1.0},
        {1.25, screen_1280x800, {975, 650}, 1.0},
        {1.5, screen_1280x800, {1170, 780}, 1.0},
        // 1366 x 740 leaves room for 740 / 520 of the page: the view zooms back the rest.
        {1.5, {0, 28, 1366, 740}, {1110, 740}, 740.0 / 520.0 / 1.5},
        // No room even for the page itself, as on screens at double scale: the window fills the
        // work area's height (or width), and the view zooms the page out to fit it.
        {1.0, {0, 0, 640, 400}, {600, 400}, 400.0 / 520.0},
        {1.25, {0, 0, 640, 400}, {600, 400}, 400.0 / 520.0 / 1.25},
        {1.0, {0, 0, 512, 384}, {512, 341}, 512.0 / 780.0},
        {1.0, {0, 0, 960, 510}, {765, 510}, 510.0 / 520.0},
        // The page exactly.
        {1.0, {0, 0, 780, 520}, {780, 520}, 1.0},
        // Smaller text shrinks window and page alike.
        {0.8, screen_1280x800, {624, 416}, 1.0},
        // A screen that reports no resolution counts as 96 dpi.
        {0.0, screen_1280x800, {780, 520}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text scale " << c.text_scale << " on " << c.work_area.width << "x"
                                        << c.work_area.height);
        const WindowFit fit = fit_window(page, c.text_scale, c.work_area);
        EXPECT_EQ(fit.window.width, c.window.width);
        EXPECT_EQ(fit.window.height, c.window.height);
        EXPECT_DOUBLE_EQ(fit.zoom, c.zoom);
    }
}

TEST(WindowFit, IsCentredOnTheWorkAreaAndKeepsTitleBarAndCloseButtonOnItWhereTooLarge) {
    struct Case {
        const char* what;
        Extent window;
        Area work_area;
        int x;
        int y;
    };
    const Case cases[] = {
        {"fits", {780, 520}, screen_1280x800, 250, 140},
        {"fits a work area below a panel", {780, 520}, {0, 32, 1280, 768}, 250, 156},
        {"fits exactly", {1280, 800}, screen_1280x800, 0, 0},
        {"on a second monitor", {780, 520}, {1920, 0, 1280, 1024}, 2170, 252},
        // 1560 x 1040 device pixels on a 1280 x 800 screen at scale 2.
        {"too large both ways", {780, 520}, {0, 0, 640, 400}, -140, 0},
        {"too wide only", {780, 520}, {100, 50, 700, 700}, 20, 140},
        {"too tall only", {780, 520}, {0, 30, 1000, 500}, 110, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Area placed = place_window(c.window, c.work_area);
        EXPECT_EQ(placed.x, c.x);
        EXPECT_EQ(placed.y, c.y);
        EXPECT_EQ(placed.width, c.window.width);
        EXPECT_EQ(placed.height, c.window.height);
        // The close button is at the right end of the title bar, the window's top 44 pixels.
        EXPECT_LE(placed.x + placed.width, c.work_area.x + c.work_area.width);
        EXPECT_GE(placed.y, c.work_area.y);
    }
}

}  // namespace
}  // namespace molvex::shell::webkitgtk
