// The real wizard under a person's hands on a virtual X display: a second press right after a theme
// pick, drags on the title bar, the desktop's larger text, screens too small for the page at double
// scale, and a failure sentence that holds a very long folder. Everything is read off the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "display_fixture.h"
#include "platform/registry.h"
#include "xvfb_session.h"

namespace molvex::e2e {
namespace {

// Page coordinates in the 780 x 520 layout; on the screen they are multiplied by the window's scale.
struct Point {
    double x;
    double y;
};

constexpr double body_left = 232 + 32;
// The foot's last button, 20 px inside its right edge, and 6 px inside: bright on a primary button.
constexpr Point last_foot_button{770 - 14 - 20, 510 - 14 - 18};
constexpr Point last_foot_button_face{770 - 14 - 6, 510 - 14 - 18};
// The foot's first button of two on the appearance screen ("Back"), left of the primary one.
constexpr Point first_foot_button{770 - 14 - 88 - 8 - 30, 510 - 14 - 18};
// The install options screen's "Open Molvex when setup finishes" box, inside and clear of its tick.
constexpr Point launch_box{body_left + 4, 44 + 30 + 26 + 30 + 48 + 109 + 38 + 9 + 4};
constexpr Point folder_field{body_left + 120, 252};
// The folder field's "Change" button with room round it for its focus ring, in window pixels.
constexpr Area change_button{657, 222, 86, 52};
// The appearance screen's three tiles, 10 px apart across the body's 474 px, inside their previews.
constexpr double tile_width = (474 - 2 * 10) / 3.0;
constexpr double preview_y = 44 + 30 + 120 + 86;
constexpr Point dark_tile{body_left + tile_width / 2, preview_y};
constexpr Point light_tile{body_left + 474 / 2.0, preview_y};
// The title bar's background beside its brand: the canvas colour of the palette in force.
constexpr Point title_bar{400, 22};
// The title bar's close button.
constexpr Point close_button{780 - 8 - 38 / 2.0, 44 / 2.0};

constexpr std::string_view uninstall_key = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Molvex)";
constexpr std::string_view default_molvex_exe = R"(C:\Program Files\Molvex\Molvex.exe)";

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

class Person : public OnVirtualDisplay {
protected:
    // The program on this display, with extra variables such as GDK_SCALE.
    Child start_setup(std::vector<std::string> env = {}) const {
        env.push_back("DISPLAY=" + display_.name());
        env.push_back("WAYLAND_DISPLAY");
        return Child({MOLVEX_SETUP}, env, artifacts_ / "setup");
    }

    // The setup window once any of it is seen on the 1280 x 800 screen.
    template <typename Running>
    std::string wait_for_placed_window(Running running) const {
        for (const auto until = Clock::now() + 90s; Clock::now() < until && running();) {
            const std::string ids = display_.visible_setup_windows();
            for (std::size_t at = 0; at < ids.size();) {
                const std::size_t end = ids.find('\n', at);
                const std::string id = ids.substr(at, end - at);
                at = end == std::string::npos ? ids.size() : end + 1;
                if (id.empty()) continue;
                const Geometry g = geometry(id);
                if (g.x < 1280 && g.y < 800 && g.x + g.width > 0 && g.y + g.height > 0) {
                    // The safety deadline shows a window whatever its view holds; no start here may need it.
                    EXPECT_EQ(errors().find("shown before its view held"), std::string::npos) << "revealed by the deadline";
                    return id;
                }
            }
            std::this_thread::sleep_for(100ms);
        }
        return "";
    }

    Geometry geometry(const std::string& window) const {
        const WindowPlace where = display_.place(window);
        return {where.x, where.y, where.width, where.height};
    }

    // Where the window's page lies on the screen: inside the shadow margins of a decorated window.
    Geometry page_geometry(const std::string& window) const {
        const Geometry g = geometry(window);
        const auto m = display_.margins(window);
        return {g.x + m[0], g.y + m[2], g.width - m[0] - m[1], g.height - m[2] - m[3]};
    }

    // Window pixels of a page point; `scale` is the window's size over the page's.
    static std::pair<int, int> at(Point p, double scale) {
        return {static_cast<int>(std::lround(p.x * scale)), static_cast<int>(std::lround(p.y * scale))};
    }

    std::string xdotool_click(const std::string& window, Point p, double scale) const {
        const auto [x, y] = at(p, scale);
        return display_.pointer_to(window, x, y) + " click 1";
    }

    void click(const std::string& window, Point p, double scale = 1.0) const {
        ASSERT_NO_FATAL_FAILURE(xdotool(xdotool_click(window, p, scale)));
    }

    int grey_at(const std::string& window, Point p, double scale = 1.0) const {
        const auto [x, y] = at(p, scale);
        return window_grey(window, x, y);
    }

    bool bright(const std::string& window, Point p, double scale = 1.0) const { return grey_at(window, p, scale) > 128; }

    static Picture kept(const fs::path& picture) {
        auto read = read_png(picture);
        if (!read) reading_failed("could not read the kept picture " + read.error());
        return std::move(*read);
    }

    // The brightest grey (0..255, rounded down) within a rectangle of a kept picture, page coordinates.
    static int brightest(const fs::path& picture, Point from, Point to) {
        const Picture shown = kept(picture);
        const int left = static_cast<int>(from.x), top = static_cast<int>(from.y);
        const int right = left + static_cast<int>(to.x - from.x), bottom = top + static_cast<int>(to.y - from.y);
        if (left < 0 || top < 0 || right > shown.width() || bottom > shown.height() || right <= left || bottom <= top) {
            reading_failed("the rectangle " + std::to_string(left) + "," + std::to_string(top) + " .. " +
                           std::to_string(right) + "," + std::to_string(bottom) + " is not inside " + picture.string());
        }
        double most = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) most = std::max(most, shown.luma_at(x, y));
        }
        return static_cast<int>(most);
    }

    // The mean grey (0..255) of a page box in a kept picture of a window at that scale.
    static double mean_grey(const fs::path& picture, Box box, double scale) {
        const Picture shown = kept(picture);
        const auto scaled = [&](int v) { return static_cast<int>(std::lround(v * scale)); };
        const int left = scaled(box.x), top = scaled(box.y), width = scaled(box.width), height = scaled(box.height);
        if (left < 0 || top < 0 || width <= 0 || height <= 0 || left + width > shown.width() ||
            top + height > shown.height()) {
            reading_failed("the box " + std::to_string(width) + " x " + std::to_string(height) + " at " +
                           std::to_string(left) + "," + std::to_string(top) + " is not inside " + picture.string());
        }
        double sum = 0;
        for (int y = top; y < top + height; ++y) {
            for (int x = left; x < left + width; ++x) sum += shown.luma_at(x, y);
        }
        return sum / (static_cast<double>(width) * height);
    }

    static std::optional<std::string> saved_theme() {
        const auto key = platform::RegistryKey::open(platform::RegistryRoot::current_user, R"(Software\Molvex)");
        if (!key) return std::nullopt;
        return key->read_text("Theme");
    }

    std::string errors() const { return read_text(artifacts_ / "setup.err"); }

    // The screens of the dark palette, told apart by a few pixels.
    bool on_install_options(const std::string& w, double scale = 1.0) const {
        return bright(w, last_foot_button_face, scale) && bright(w, launch_box, scale) && !bright(w, light_tile, scale);
    }
    bool on_appearance(const std::string& w, double scale = 1.0) const {
        return bright(w, last_foot_button_face, scale) && bright(w, light_tile, scale);
    }
};

// The press that follows a theme pick as soon as the pick shows: one test each, each a start of the
// real window.
struct SecondPress {
    std::string_view name;
    Point at;
    bool untick_launch;
};

const SecondPress second_presses[] = {
    {"another_tile", light_tile, false}, {"back", first_foot_button, false}, {"install", last_foot_button, true}};

class PersonPressingRightAfterAPick : public Person, public ::testing::WithParamInterface<const SecondPress*> {};

// Saved theme "light", then a pick of Dark and, as soon as it shows, a second press: it acts as it
// would long after the pick.
TEST_P(PersonPressingRightAfterAPick, ThePressActsAsWithoutThePick) {
    const SecondPress& second = *GetParam();
    ASSERT_NO_FATAL_FAILURE(save_theme("light"));
    Child setup = start_setup();
    const std::string w = wait_for_placed_window([&] { return setup.running(); });
    ASSERT_FALSE(w.empty()) << "the setup window never showed: " << errors();
    // The light palette's primary button is dark.
    ASSERT_NO_FATAL_FAILURE(reach(w, "1-options", [&] {
        return bright(w, title_bar) && !bright(w, last_foot_button_face) && !bright(w, launch_box);
    }));
    if (second.untick_launch) {
        ASSERT_NO_FATAL_FAILURE(click(w, launch_box));
    }
    ASSERT_NO_FATAL_FAILURE(click(w, last_foot_button));  // Next
    ASSERT_NO_FATAL_FAILURE(reach(w, "2-appearance", [&] {
        return bright(w, title_bar) && bright(w, light_tile) && !bright(w, last_foot_button_face);
    }));
    // The second press follows as soon as the first pick shows, so that it cannot pass for lost.
    ASSERT_NO_FATAL_FAILURE(click(w, dark_tile));
    ASSERT_TRUE(eventually([&] { return !bright(w, title_bar); }, std::chrono::seconds(10))) << "the pick of Dark never showed";
    ASSERT_NO_FATAL_FAILURE(click(w, second.at));
    if (second.name == "another_tile") {
        ASSERT_NO_FATAL_FAILURE(reach(w, "3-after-both-picks", [&] {
            return bright(w, title_bar) && bright(w, light_tile) && !bright(w, last_foot_button_face);
        }));
    } else if (second.name == "back") {
        ASSERT_NO_FATAL_FAILURE(reach(w, "3-install-options", [&] { return on_install_options(w); }));
        EXPECT_FALSE(bright(w, title_bar)) << "the pick before Back was lost";
    } else {
        EXPECT_TRUE(eventually([&] { return file_exists(default_molvex_exe); })) << "Install did not act";
        EXPECT_EQ(saved_theme(), "dark");
        ASSERT_TRUE(eventually([&] { return bright(w, {body_left + 26, 44 + 30 + 6}); })) << "no finish screen";
        ASSERT_NO_FATAL_FAILURE(click(w, close_button));
        EXPECT_EQ(setup.wait_for_exit(30s), 0) << errors();
    }
}

INSTANTIATE_TEST_SUITE_P(SecondPresses, PersonPressingRightAfterAPick,
                         ::testing::Values(&second_presses[0], &second_presses[1], &second_presses[2]),
                         [](const ::testing::TestParamInfo<const SecondPress*>& param) {
                             return std::string(param.param->name);
                         });

// Page boxes of a screen seen with the desktop's larger text: the title, the side column's steps,
// and the screen's controls.
const std::vector<Box> shared_boxes = {{264, 100, 474, 30}, {18, 356, 200, 150}};
const std::vector<Box> option_boxes = {{264, 204, 474, 19}, {264, 230, 390, 42}, {661, 230, 77, 42}, {264, 286, 474, 39},
                                       {264, 325, 474, 39}, {598, 460, 67, 36},  {673, 460, 83, 36}};
const std::vector<Box> notice_boxes = {{264, 373, 474, 47}};
const std::vector<Box> tile_boxes = {{264, 191, 152, 164}, {425, 191, 152, 164}, {586, 191, 152, 164},
                                     {594, 460, 56, 36},   {658, 460, 98, 36}};

std::vector<Box> joined(std::initializer_list<std::vector<Box>> lists) {
    std::vector<Box> all;
    for (const auto& list : lists) all.insert(all.end(), list.begin(), list.end());
    return all;
}

struct LargerTextScreen {
    std::string_view name;
    bool update_with_molvex_open;
    bool appearance;
    std::vector<Box> boxes;
};

const LargerTextScreen larger_text_screens[] = {
    {"install_options", false, false, joined({shared_boxes, option_boxes})},
    {"appearance", false, true, joined({shared_boxes, tile_boxes})},
    {"update_notice", true, false, joined({shared_boxes, option_boxes, notice_boxes})}};

// One screen per test: each takes three starts of the real window.
class PersonWithLargerText : public Person, public ::testing::WithParamInterface<const LargerTextScreen*> {};

// With the desktop's larger text the window grows by the same factor, centred on the 1280 x 800
// screen, and shows the screen as the 780 x 520 window does: every control's part of the picture,
// brought back to page size, holds as much ink as at scale 1. One cut off or hidden holds less.
TEST_P(PersonWithLargerText, TheScreenShowsAllOfItsContent) {
    const LargerTextScreen& screen = *GetParam();
    if (screen.update_with_molvex_open) {
        auto key = platform::RegistryKey::create(platform::RegistryRoot::local_machine, uninstall_key);
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->set_string("InstallLocation", R"(C:\Program Files\Molvex)"));
        ASSERT_TRUE(key->set_string("DisplayVersion", "1.1.0"));
        start_molvex(default_molvex_exe);
    }
    // The pointer rests off every window, so nothing is under it.
    ASSERT_NO_FATAL_FAILURE(xdotool("mousemove 0 0"));
    std::vector<fs::path> pictures;
    for (const double scale : {1.0, 1.25, 1.5}) {
        const std::string name = std::string(screen.name) + "-" + std::to_string(scale).substr(0, 4);
        SCOPED_TRACE(name);
        Child setup = start_setup({"GDK_DPI_SCALE=" + std::to_string(scale)});
        const std::string w = wait_for_placed_window([&] { return setup.running(); });
        ASSERT_FALSE(w.empty()) << "the setup window never showed: " << errors();
        const Geometry g = page_geometry(w);
        EXPECT_EQ(g.width, std::lround(780 * scale));
        EXPECT_EQ(g.height, std::lround(520 * scale));
        EXPECT_EQ(g.x, (1280 - g.width) / 2);
        EXPECT_EQ(g.y, (800 - g.height) / 2);
        ASSERT_NO_FATAL_FAILURE(reach(w, name, [&] { return on_install_options(w, scale); }));
        if (screen.appearance) {
            ASSERT_NO_FATAL_FAILURE(click(w, last_foot_button, scale));  // Next
            ASSERT_NO_FATAL_FAILURE(xdotool("mousemove 0 0"));
            ASSERT_NO_FATAL_FAILURE(reach(w, name, [&] { return on_appearance(w, scale); }));
        }
        pictures.push_back(shot(name));
        ASSERT_NO_FATAL_FAILURE(click(w, close_button, scale));
        EXPECT_EQ(setup.wait_for_exit(30s), 0) << errors();
    }
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        const double scale = i == 1 ? 1.25 : 1.5;
        for (const Box& box : screen.boxes) {
            const double plain = mean_grey(pictures[0], box, 1.0);
            const double larger = mean_grey(pictures[i], box, scale);
            EXPECT_NEAR(larger, plain, 1.5 + plain * 0.1)
                << screen.name << " at " << scale << ", box " << box.x << "," << box.y << " " << box.width << "x"
                << box.height << ", see " << pictures[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, PersonWithLargerText,
                         ::testing::Values(&larger_text_screens[0], &larger_text_screens[1], &larger_text_screens[2]),
                         [](const ::testing::TestParamInfo<const LargerTextScreen*>& param) {
                             return std::string(param.param->name);
                         });

// The title bar is a drag region. A press let go at once leaves the window where it is, however
// the pointer moves after it; a drag right after a theme pick moves the window with the pointer.
TEST_F(Person, ADragRegionMovesTheWindowOnlyWhileItsButtonIsDown) {
    ASSERT_NO_FATAL_FAILURE(save_theme("dark"));
    Child setup = start_setup();
    const std::string w = wait_for_placed_window([&] { return setup.running(); });
    ASSERT_FALSE(w.empty()) << "the setup window never showed: " << errors();
    ASSERT_NO_FATAL_FAILURE(reach(w, "1-options", [&] { return on_install_options(w); }));
    const Geometry start = geometry(w);
    // Presses go to the title bar's empty middle, and the pointer travels in steps.
    const auto travel = [](int dx, int dy) {
        std::string steps;
        for (int step = 1; step <= 8; ++step) {
            steps += " mousemove_relative -- " + std::to_string(dx / 8) + " " + std::to_string(dy / 8) + " sleep 0.05";
        }
        return steps;
    };
    ASSERT_NO_FATAL_FAILURE(xdotool(display_.pointer_to(w, 400, 22) + " mousedown 1 mouseup 1" + travel(120, 80) + " sleep 0.5"));
    const Geometry after_short_press = geometry(w);
    EXPECT_EQ(after_short_press.x, start.x) << "the window followed the pointer after a press let go at once";
    EXPECT_EQ(after_short_press.y, start.y);

    ASSERT_NO_FATAL_FAILURE(click(w, last_foot_button));  // Next
    ASSERT_NO_FATAL_FAILURE(reach(w, "2-appearance", [&] { return on_appearance(w); }));
    const Geometry before_drag = geometry(w);
    ASSERT_NO_FATAL_FAILURE(xdotool(xdotool_click(w, light_tile, 1.0) + " sleep 0.1 " + display_.pointer_to(w, 400, 22) +
                                    " mousedown 1" + travel(120, 80) + " sleep 0.3 mouseup 1 sleep 0.5"));
    const Geometry dragged = geometry(w);
    EXPECT_NEAR(dragged.x - before_drag.x, 120, 8) << "a drag right after a pick did not move the window";
    EXPECT_NEAR(dragged.y - before_drag.y, 80, 8);
    ASSERT_NO_FATAL_FAILURE(reach(w, "3-light", [&] { return bright(w, title_bar); }));
}

// A press in the folder field right after a theme pick (and Back) puts the caret where it lands:
// after the drive's three characters, 14 px into the field plus three of the monospace font's
// 6.9 px characters. A letter typed there sends the install to "ZProgram Files" on drive C.
TEST_F(Person, APressInTheFolderFieldRightAfterAPickPutsTheCaretWhereItLands) {
    ASSERT_NO_FATAL_FAILURE(save_theme("light"));
    Child setup = start_setup();
    const std::string w = wait_for_placed_window([&] { return setup.running(); });
    ASSERT_FALSE(w.empty()) << "the setup window never showed: " << errors();
    ASSERT_NO_FATAL_FAILURE(reach(w, "1-options", [&] { return bright(w, title_bar) && !bright(w, launch_box); }));
    ASSERT_NO_FATAL_FAILURE(click(w, last_foot_button));  // Next
    ASSERT_NO_FATAL_FAILURE(reach(w, "2-appearance", [&] { return bright(w, title_bar) && bright(w, light_tile); }));
    const Point after_drive{body_left + 14 + 3 * 6.9, folder_field.y};
    ASSERT_NO_FATAL_FAILURE(xdotool(xdotool_click(w, dark_tile, 1.0) + " sleep 0.2 " + xdotool_click(w, first_foot_button, 1.0) +
                                    " sleep 0.3 " + xdotool_click(w, after_drive, 1.0)));
    // The caret stays where the press put it while the screen settles; the letter is typed on a still window.
    ASSERT_NO_FATAL_FAILURE(reach(w, "3-options", [&] { return on_install_options(w); }));
    ASSERT_NO_FATAL_FAILURE(type_then_tab(w, "", "Z", change_button, "Change"));
    ASSERT_NO_FATAL_FAILURE(click(w, launch_box));
    ASSERT_NO_FATAL_FAILURE(click(w, last_foot_button));  // Next
    ASSERT_NO_FATAL_FAILURE(reach(w, "4-appearance", [&] { return on_appearance(w); }));
    ASSERT_NO_FATAL_FAILURE(click(w, last_foot_button));  // Install
    EXPECT_TRUE(eventually([&] { return file_exists(R"(C:\ZProgram Files\Molvex\Molvex.exe)"); }))
        << "the typed letter did not land where the press put the caret";
    EXPECT_FALSE(file_exists(default_molvex_exe));
}

// Screens too small for the page at double scale: 1280 x 800 and 1024 x 768 leave 640 x 400 and
// 512 x 384 logical pixels. The window fits the screen, foot and all, and Next works.
class PersonOnAScaledScreen : public Person, public ::testing::WithParamInterface<ScreenSize> {
protected:
    ScreenSize screen() const override { return GetParam(); }
};

TEST_P(PersonOnAScaledScreen, SeesTheWholeWindowAndGoesOnWithNext) {
    const ScreenSize size = GetParam();
    ASSERT_NO_FATAL_FAILURE(xdotool("mousemove 0 0"));
    Child setup = start_setup({"GDK_SCALE=2"});
    const std::string w = wait_for_placed_window([&] { return setup.running(); });
    ASSERT_FALSE(w.empty()) << "the setup window never showed: " << errors();
    const Geometry page = page_geometry(w);
    EXPECT_GE(page.x, 0);
    EXPECT_GE(page.y, 0);
    EXPECT_LE(page.x + page.width, size.width) << "the right end, with the close button, is off the screen";
    EXPECT_LE(page.y + page.height, size.height) << "the foot, with Next and Cancel, is off the screen";
    EXPECT_NEAR(static_cast<double>(page.width) / page.height, 780.0 / 520.0, 0.01) << "the page keeps its shape";
    const double scale = page.width / 780.0;
    ASSERT_NO_FATAL_FAILURE(reach(w, "options", [&] { return on_install_options(w, scale); }));
    ASSERT_NO_FATAL_FAILURE(click(w, last_foot_button, scale));  // Next
    ASSERT_NO_FATAL_FAILURE(xdotool("mousemove 0 0"));
    ASSERT_NO_FATAL_FAILURE(reach(w, "appearance", [&] { return on_appearance(w, scale); }));
    ASSERT_NO_FATAL_FAILURE(click(w, close_button, scale));
    EXPECT_EQ(setup.wait_for_exit(30s), 0) << "the close button did not close the window: " << errors();
}

INSTANTIATE_TEST_SUITE_P(DoubleScale, PersonOnAScaledScreen,
                         ::testing::Values(ScreenSize{1280, 800}, ScreenSize{1024, 768}),
                         [](const ::testing::TestParamInfo<ScreenSize>& param) {
                             return std::to_string(param.param.width) + "x" + std::to_string(param.param.height);
                         });

// A 300-character folder, typed as a person would: its failure sentence wraps inside the lede's
// column, and nothing of it reaches the panel's right-hand part.
TEST_F(Person, AFailureSentenceWithAVeryLongFolderWrapsInsideThePanel) {
    const std::string folder = R"(C:\)" + std::string(297, 'A');
    Child setup = start_setup();
    const std::string w = wait_for_placed_window([&] { return setup.running(); });
    ASSERT_FALSE(w.empty()) << "the setup window never showed: " << errors();
    ASSERT_NO_FATAL_FAILURE(reach(w, "1-options", [&] { return on_install_options(w); }));
    ASSERT_NO_FATAL_FAILURE(click(w, folder_field));
    ASSERT_NO_FATAL_FAILURE(type_then_tab(w, "ctrl+a BackSpace", folder, change_button, "Change"));
    // The typed text fills the field to its right edge.
    settle_and_keep(w, "1-typed");
    ASSERT_GT(brightest(shot("1-typed"), {body_left + 300, 240}, {body_left + 370, 262}), 100)
        << "the folder field did not take the typed folder";
    ASSERT_NO_FATAL_FAILURE(click(w, last_foot_button));  // Next
    ASSERT_NO_FATAL_FAILURE(reach(w, "2-appearance", [&] { return on_appearance(w); }));
    ASSERT_NO_FATAL_FAILURE(click(w, last_foot_button));  // Install
    // The progress screen has only a note in its foot; the failure screen brings "Back" there.
    ASSERT_NO_FATAL_FAILURE(reach(w, "3-failure", [&] {
        return saved_theme().has_value() && bright(w, last_foot_button_face) && !bright(w, light_tile);
    }));
    EXPECT_FALSE(file_exists(folder));

    // The lede starts below the 52 px mark and the title; its column is 440 px wide.
    constexpr double lede_top = 44 + 30 + 52 + 18 + 30 + 6;
    const fs::path failure = shot("3-failure");
    EXPECT_GT(brightest(failure, {body_left, lede_top}, {body_left + 440, lede_top + 21}), 100) << "no sentence shown";
    EXPECT_GT(brightest(failure, {body_left, lede_top + 21 * 4}, {body_left + 440, lede_top + 21 * 5}), 100)
        << "the sentence does not run over several lines";
    EXPECT_LT(brightest(failure, {body_left + 446, lede_top}, {770 - 4, 440}), 60)
        << "the sentence runs past its column, see " << failure;
}

}  // namespace
}  // namespace molvex::e2e
