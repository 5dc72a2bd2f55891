// The real setup window under a virtual X display, watched and handled as a person would: what
// the screen shows from the moment the window appears, and files dragged onto it from another
// program's window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "display_fixture.h"
#include "first_screen.h"
#include "platform/registry.h"
#include "screen_watch.h"
#include "xvfb_session.h"

namespace molvex::e2e {
namespace {

struct Point {
    int x;
    int y;
};

// Window coordinates in the 780 x 520 window, on the install options screen: the lede's text
// below the title, and the folder field (its row 42 px high, about 231 px below the top).
constexpr Point lede_text{232 + 32 + 60, 44 + 30 + 26 + 30 + 20};
constexpr Point folder_field{232 + 32 + 120, 252};
// The title bar's close button.
constexpr Point close_button{780 - 8 - 38 / 2, 44 / 2};
// Inside the drag source's window, which sits at 20,20.
constexpr Point drag_handle{20 + 80, 20 + 45};

class RealWindow : public OnVirtualDisplay {
protected:
    // Molvex as an earlier setup left it: its executable and its uninstall entry.
    void seed_installation() {
        write_file(R"(C:\Program Files\Molvex\Molvex.exe)", {'M', 'Z'});
        auto key = platform::RegistryKey::create(platform::RegistryRoot::local_machine,
                                                 R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Molvex)");
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->set_string("InstallLocation", R"(C:\Program Files\Molvex)"));
        ASSERT_TRUE(key->set_string("DisplayVersion", "1.1.0"));
    }

    std::vector<std::string> on_display() const { return display_.environment(); }

    // Has the window drawn afresh and waits until it holds still (entrance animations done):
    // without a compositor, what a drag icon passed over stays on the screen until the window is
    // drawn again, whatever the window holds.
    void settle(const std::string& window) const {
        using namespace std::chrono_literals;
        ASSERT_EQ(run_tool(display_.on_display("timeout 20 xdotool windowunmap --sync " + window + " windowmap --sync " +
                                               window)).status, 0);
        // Mapped again, the window is drawn by the compositing manager some time later.
        ASSERT_TRUE(eventually([&] { return display_.shows_page(window); }, 30s))
            << "the screen never showed window " << window << " again";
        wait_until_still(window);
    }

    // Presses on the drag source and moves in small steps onto the point of the window, holding the
    // button there until the drag source reports the drag over the window (`drags` before it); then
    // lets go and moves the pointer away again, and waits for the drag's end. So a drag that never
    // reached the window cannot pass for a drop that changed nothing.
    void drag_file_onto(const std::string& window, Point at, const fs::path& report, int drags) {
        const WindowPlace where = display_.place(window);
        const auto margins = display_.margins(window);
        const int to_x = where.x + margins[0] + at.x, to_y = where.y + margins[2] + at.y;
        std::string path = "mousemove " + std::to_string(drag_handle.x) + " " + std::to_string(drag_handle.y) +
                           " sleep 0.3 mousedown 1 sleep 0.2";
        for (int step = 1; step <= 12; ++step) {
            const int x = drag_handle.x + (to_x - drag_handle.x) * step / 12;
            const int y = drag_handle.y + (to_y - drag_handle.y) * step / 12;
            path += " mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.08";
        }
        path += " mousemove " + std::to_string(to_x + 2) + " " + std::to_string(to_y + 1);
        ASSERT_NO_FATAL_FAILURE(xdotool(path));
        // The report's drags, each up to its end; the last one as far as it has come.
        const auto reported = [&] {
            std::vector<std::string> each;
            const std::string text = read_text(report);
            std::size_t from = 0;
            for (std::size_t end; (end = text.find("ended\n", from)) != std::string::npos; from = end + 6) {
                each.push_back(text.substr(from, end + 6 - from));
            }
            each.push_back(text.substr(from));
            return each;
        };
        const auto last_window = [](const std::string& drag) {
            const auto over = drag.rfind("over ");
            return over == std::string::npos ? std::string() : drag.substr(over + 5, drag.find('\n', over) - over - 5);
        };
        const bool over_window = eventually([&] {
            const auto each = reported();
            return static_cast<int>(each.size()) == drags + 1 && each.back().starts_with("began\n") &&
                   last_window(each.back()) == window;
        }, 20s);
        ASSERT_NO_FATAL_FAILURE(xdotool("sleep 0.3 mouseup 1 sleep 0.5 mousemove " + std::to_string(drag_handle.x) + " " +
                                        std::to_string(drag_handle.y)));
        ASSERT_TRUE(over_window) << "drag " << drags + 1 << " never came over the setup window: " << read_text(report);
        ASSERT_TRUE(eventually([&] { return static_cast<int>(reported().size()) == drags + 2; }, 20s))
            << "drag " << drags + 1 << " never ended: " << read_text(report);
    }
};

struct Mode {
    std::string_view name;
    std::vector<std::string> argv;
    bool installed;  // an earlier installation to update
    int step_rows;
};

const Mode install_mode{"install", {MOLVEX_SETUP}, false, 4};
const Mode update_mode{"update", {MOLVEX_SETUP}, true, 4};
const Mode removal_mode{"removal", {MOLVEX_SETUP, "--uninstall"}, false, 3};

// One start mode on one desktop: mutter, xfwm4 with its compositor, openbox with and without picom,
// weston.
class FirstLook : public RealWindow, public ::testing::WithParamInterface<std::tuple<Desktop, const Mode*>> {
protected:
    Desktop desktop() const override { return std::get<0>(GetParam()); }
};

// In both palettes, four starts each: a look at the page's frame before its first screen came in
// up to half of the starts, so fewer would miss it. The window is seen first where it stays, with
// its whole first screen, and nothing wrong round it. On Wayland the compositor places the window,
// so only its staying there is judged; a window shown there before its view has drawn shows a
// flat panel first, which fails as any incomplete look does.
TEST_P(FirstLook, ShowsTheWholeFirstScreenAtItsPlaceFromItsFirstLook) {
    const Mode& mode = *std::get<1>(GetParam());
    if (mode.installed) {
        ASSERT_NO_FATAL_FAILURE(seed_installation());
    }
    for (const Palette palette : {Palette::dark, Palette::light}) {
        ASSERT_NO_FATAL_FAILURE(save_theme(palette == Palette::dark ? "dark" : "light"));
        for (int start = 1; start <= 4; ++start) {
            const std::string name = std::string(mode.name) + (palette == Palette::dark ? "-dark-" : "-light-") +
                                     std::to_string(start);
            SCOPED_TRACE(name);
            // The window is seen against the desktop as it is now: the last start's window gone.
            display_.settle();
            // The step list fades in within 1.25 s of the page's first style, which comes
            // before the window is shown.
            std::optional<Clock::time_point> first_look;
            bool kept = false;
            const Judge judge = [&](const Picture& look) {
                const auto now = Clock::now();
                if (!first_look) first_look = now;
                const bool steps_due = now - *first_look >= 1400ms;
                std::string fault = setup_first_screen_fault(look, palette, steps_due ? std::optional(mode.step_rows)
                                                                                       : std::nullopt);
                if (!fault.empty() && !kept) {
                    VirtualDisplay::keep(look, artifacts_ / (name + "-fault.png"));
                    kept = true;
                }
                return fault;
            };
            std::optional<Child> setup;
            const auto frames = display_.watch_appear(
                "Molvex Setup", [&] { setup.emplace(mode.argv, on_display(), artifacts_ / name); },
                [&] { return setup->running(); }, 2500ms, judge);
            ASSERT_TRUE(frames) << frames.error() << ": " << read_text(artifacts_ / (name + ".err"));
            ASSERT_TRUE(setup->running()) << "the window closed: " << read_text(artifacts_ / (name + ".err"));
            ASSERT_GT(frames->back().at - frames->front().at, 1400ms) << "no look once the step list was due";
            // The safety deadline shows a window whatever its view holds; no start here may need it.
            EXPECT_EQ(read_text(artifacts_ / (name + ".err")).find("shown before its view held"), std::string::npos)
                << "revealed by the deadline";
            const Frame& first = frames->front();
            EXPECT_EQ(first.width, 780);
            EXPECT_EQ(first.height, 520);
            if (!display_.on_wayland()) {
                EXPECT_EQ(first.x, (1280 - 780) / 2) << "appears where it stays: centred";
                EXPECT_EQ(first.y, (800 - 520) / 2);
            }
            int faulty = 0;
            for (std::size_t i = 0; i < frames->size(); ++i) {
                const Frame& frame = (*frames)[i];
                EXPECT_TRUE(frame.x == first.x && frame.y == first.y) << "look " << i << " moved to " << frame.x << "," << frame.y;
                if (frame.fault.empty()) continue;
                if (++faulty <= 3) {
                    ADD_FAILURE() << "look " << i << " of " << frames->size() << ", "
                                  << std::chrono::duration_cast<std::chrono::milliseconds>(frame.at - first.at).count()
                                  << " ms after the first: " << frame.fault;
                }
            }
            const std::string kept_file = (artifacts_ / (name + "-fault.png")).string();
            EXPECT_EQ(faulty, 0) << "looks without the whole first screen"
                                 << (kept ? ", the first the page was judged on kept in " + kept_file : "");
            setup.reset();
        }
    }
}

std::string first_look_name(const ::testing::TestParamInfo<FirstLook::ParamType>& param) {
    constexpr std::string_view names[] = {"bare", "mutter", "xfwm4", "openbox", "openbox_picom", "weston"};
    return std::string(names[static_cast<int>(std::get<0>(param.param))]) + "_" + std::string(std::get<1>(param.param)->name);
}

INSTANTIATE_TEST_SUITE_P(Desktops, FirstLook,
                         ::testing::Combine(::testing::Values(Desktop::mutter, Desktop::xfwm4, Desktop::openbox,
                                                              Desktop::openbox_picom, Desktop::weston),
                                            ::testing::Values(&install_mode, &update_mode, &removal_mode)),
                         first_look_name);

// A person going back and forth between the install options and the appearance screen, picking
// themes, each press held as a hand holds it and the next one some 0.7 s later: every look at the
// window between the presses shows its title bar, its foot's buttons and its body. A screen that
// has just come in may still be fading in.
TEST_F(RealWindow, EveryLookAroundThemePicksShowsTheWholeWindow) {
    struct Press {
        std::string_view name;
        Point at;
        bool new_screen;
    };
    constexpr Point next{770 - 14 - 20, 478}, back{770 - 14 - 88 - 8 - 30, 478};
    constexpr double tile = (474 - 2 * 10) / 3.0;
    constexpr Point dark{static_cast<int>(232 + 32 + tile / 2), 280}, light{232 + 32 + 474 / 2, 280},
        system{static_cast<int>(232 + 32 + 474 - tile / 2), 280};
    const std::vector<Press> cycle = {{"Next", next, true},    {"Light", light, false},  {"Dark", dark, false},
                                      {"Back", back, true},    {"Next", next, true},     {"System", system, false},
                                      {"Dark", dark, false},   {"Back", back, true}};
    constexpr int cycles = 10;

    ASSERT_NO_FATAL_FAILURE(save_theme("dark"));
    Child setup({MOLVEX_SETUP}, on_display(), artifacts_ / "setup");
    const std::string window = wait_for_window([&] { return setup.running(); });
    ASSERT_FALSE(window.empty()) << "the setup window never showed: " << read_text(artifacts_ / "setup.err");
    wait_until_still(window);
    auto looks = WindowLooks::open(display_.name());
    ASSERT_TRUE(looks) << looks.error();
    const unsigned long id = std::stoul(window);

    int presses = 0, faulty_presses = 0, looked = 0;
    // A new screen's body fades in, and restarts its entrance when the screen is built again; on
    // a loaded machine into the next press. On a starved machine the new screen itself may come
    // only then. Once a theme pick's look shows the new screen whole, it must stay whole.
    bool entering = false;
    std::optional<int> step_left;  // the step marked when a new screen was asked for
    for (int round = 0; round < cycles; ++round) {
        for (const Press& press : cycle) {
            ++presses;
            if (press.new_screen) {
                const auto shown = looks->page(id);
                ASSERT_TRUE(shown) << "before press " << presses << ": " << shown.error();
                step_left = marked_step(*shown, 4);
            }
            const auto pressed = Clock::now();
            // 0.64 .. 0.76 s apart, a different pause each time.
            const auto pause = 640ms + std::chrono::milliseconds((presses * 37) % 120);
            Child hand({"/bin/sh", "-c", "timeout 20 xdotool " + display_.pointer_to(window, press.at.x, press.at.y) +
                                             " mousedown 1 sleep 0.09 mouseup 1"},
                       on_display(), artifacts_ / "hand");
            std::string fault;
            entering = entering || press.new_screen;
            while (Clock::now() < pressed + pause || hand.running()) {
                const auto look = looks->page(id);
                ASSERT_TRUE(look) << "at press " << presses << ": " << look.error();
                ++looked;
                if (entering && !press.new_screen) {
                    entering = marked_step(*look, 4) == step_left || !setup_frame_fault(*look, false).empty();
                }
                if (fault.empty()) {
                    fault = setup_frame_fault(*look, entering);
                    if (!fault.empty() && faulty_presses < 3) {
                        // The whole screen as well: whether the window's shadow stood round the page.
                        const std::string kept = "fault-" + std::to_string(presses);
                        VirtualDisplay::keep(*look, artifacts_ / (kept + ".png"));
                        if (const auto screen = looks->screen()) {
                            VirtualDisplay::keep(*screen, artifacts_ / (kept + "-screen.png"));
                        }
                        ADD_FAILURE() << "after press " << presses << " (" << press.name << "), "
                                      << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed).count()
                                      << " ms on: " << fault << ", see " << artifacts_ / (kept + ".png") << " and "
                                      << artifacts_ / (kept + "-screen.png");
                    }
                }
                std::this_thread::sleep_for(10ms);
            }
            EXPECT_EQ(hand.wait_for_exit(20s), 0) << "xdotool failed at press " << presses;
            faulty_presses += !fault.empty();
        }
    }
    EXPECT_EQ(faulty_presses, 0) << "of " << presses << " presses, " << looked << " looks";
    std::printf("%d presses, %d with a faulty look, %d looks\n", presses, faulty_presses, looked);
    ASSERT_TRUE(setup.running());
}

TEST_F(RealWindow, FilesDroppedOnThePageAndOnTheFolderFieldChangeNothing) {
    const fs::path dropped = artifacts_ / "dropped.txt";
    { std::ofstream(dropped) << "not a page\n"; }
    Child source({MOLVEX_DRAG_SOURCE, dropped.string()}, on_display(), artifacts_ / "source");
    Child setup({MOLVEX_SETUP}, on_display(), artifacts_ / "setup");
    const std::string window = wait_for_window([&] { return setup.running(); });
    ASSERT_FALSE(window.empty()) << "the setup window never showed: " << read_text(artifacts_ / "setup.err");
    for (const auto until = Clock::now() + 30s;
         display_.visible_windows("Drag Source").empty();) {
        ASSERT_LT(Clock::now(), until) << "the drag source never showed: " << read_text(artifacts_ / "source.err");
        std::this_thread::sleep_for(100ms);
    }

    // The pointer rests on the drag source between the drops, so nothing on the page is hovered.
    ASSERT_NO_FATAL_FAILURE(xdotool("mousemove " + std::to_string(drag_handle.x) + " " + std::to_string(drag_handle.y)));
    ASSERT_NO_FATAL_FAILURE(settle(window));
    const Picture before = display_.picture(window);
    VirtualDisplay::keep(before, artifacts_ / "before.png");
    int drags = 0;
    for (const auto& [where, at] : {std::pair{"page", lede_text}, std::pair{"field", folder_field}}) {
        SCOPED_TRACE(std::string("dropped on the ") + where);
        ASSERT_NO_FATAL_FAILURE(drag_file_onto(window, at, artifacts_ / "source.out", drags++));
        ASSERT_NO_FATAL_FAILURE(settle(window));
        const fs::path kept = artifacts_ / (std::string("after-") + where + ".png");
        const Picture after = display_.picture(window);
        VirtualDisplay::keep(after, kept);
        // Redrawing may shift a shade here and there; a new page or a name in the field changes
        // thousands of pixels.
        const auto changed = after.pixels_apart(before, 0.1);
        ASSERT_TRUE(changed) << "the window changed its size, see " << kept;
        EXPECT_LT(*changed, 50) << "the window changed, see " << kept;
        ASSERT_TRUE(setup.running());
    }

    ASSERT_NO_FATAL_FAILURE(xdotool(display_.pointer_to(window, close_button.x, close_button.y) + " click 1"));
    EXPECT_EQ(setup.wait_for_exit(30s), 0) << "the window did not close: " << read_text(artifacts_ / "setup.err");
}

}  // namespace
}  // namespace molvex::e2e
