// Whether the view's drawing holds the page's painting, on small pictures with known faults.
#include "shell/webkitgtk/picture_match.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace molvex::shell::webkitgtk {
namespace {

constexpr int side = 100;  // 10 000 points: 20 may be missing

// A side x side picture, 0xRRGGBB per point as cairo keeps it in memory.
struct Drawing {
    std::vector<std::uint32_t> points = std::vector<std::uint32_t>(side * side);
    explicit Drawing(const std::function<std::uint32_t(int, int)>& colour) {
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) points[y * side + x] = colour(x, y);
        }
    }
    PixelRows rows() const { return {reinterpret_cast<const unsigned char*>(points.data()), side, side, side * 4}; }
};

// A page: a dark ground with a light 1 px grid every 8 points, as text and edges give.
std::uint32_t page(int x, int y) { return x % 8 == 0 || y % 8 == 0 ? 0xf0f0f0 : 0x0a0a0b; }
std::uint32_t light(int, int) { return 0xf0f0f0; }

TEST(PictureMatch, ToleratesWhatAFrameOrTwoMovesAndNothingThatIsNotDrawn) {
    struct Case {
        const char* what;
        std::function<std::uint32_t(int, int)> seen;
        bool shows;
        std::function<std::uint32_t(int, int)> wanted = page;
    };
    const Case cases[] = {
        {"the same drawing", page, true},
        {"shifted by 3 points", [](int x, int y) { return page(x - 3, y - 3); }, true},
        {"shifted by 4 points", [](int x, int y) { return page(x - 4, y); }, false},
        {"shades off by 48", [](int x, int y) { return page(x, y) == 0x0a0a0b ? 0x3a3a3b : 0xc0c0c0; }, true},
        {"shades off by 49", [](int x, int y) { return page(x, y) == 0x0a0a0b ? 0x3b3b3c : 0xf0f0f0; }, false},
        {"one channel off by 49", [](int x, int y) { return page(x, y) == 0x0a0a0b ? 0x0a3b0b : 0xf0f0f0; }, false},
        // A dark square on a light page: only its points more than 3 from its edge are missing,
        // 16 of a 10 x 10 square, 25 of an 11 x 11 one; 20 may be.
        {"a 10 x 10 hole", [](int x, int y) { return x >= 40 && x < 50 && y >= 40 && y < 50 ? 0x0a0a0b : 0xf0f0f0; }, true, light},
        {"an 11 x 11 hole", [](int x, int y) { return x >= 40 && x < 51 && y >= 40 && y < 51 ? 0x0a0a0b : 0xf0f0f0; }, false, light},
        {"only the ground", [](int, int) { return 0x0a0a0b; }, false},
        {"nothing drawn yet", [](int, int) { return 0x000000; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Drawing seen(c.seen), wanted(c.wanted);
        EXPECT_EQ(shows_picture(seen.rows(), wanted.rows()), c.shows);
    }
}

TEST(PictureMatch, StopsCountingOncePastTheLimit) {
    const Drawing wanted(light), blank([](int, int) { return 0x000000; });
    EXPECT_EQ(missing_points(blank.rows(), wanted.rows(), 20), 21);
    EXPECT_EQ(missing_points(blank.rows(), wanted.rows(), side * side), side * side);
    EXPECT_EQ(missing_points(wanted.rows(), wanted.rows(), 0), 0);
}

TEST(PictureMatch, APictureOfAnotherSizeDoesNotShowThePageAndAnEmptyPageIsShown) {
    const Drawing wanted(page);
    EXPECT_FALSE(shows_picture({wanted.rows().data, side, side - 1, side * 4}, wanted.rows()));
    EXPECT_TRUE(shows_picture(wanted.rows(), {nullptr, 0, 0, 0}));
}

}  // namespace
}  // namespace molvex::shell::webkitgtk
