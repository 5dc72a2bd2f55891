// The real program under a virtual X display: start-up, the page bridge, the hidden window, the
// exit code; and the fatal stop when there is no display at all.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "display_fixture.h"
#include "xvfb_session.h"

namespace molvex::e2e {
namespace {

class RealProgram : public OnVirtualDisplay {
protected:
    std::string program_errors() const { return read_text(artifacts_ / "setup.err"); }
};

// A display is there, but the program is not told of it: no window manager is needed.
class RealProgramWithoutADisplay : public RealProgram {
protected:
    Desktop desktop() const override { return Desktop::bare; }
};

TEST_F(RealProgram, ShowsItsWindowOnlyWhenThePageAsksAndExitsWithZeroWhenThePageClosesIt) {
    ASSERT_NO_FATAL_FAILURE(save_theme("light"));
    ASSERT_NO_FATAL_FAILURE(count_tool_runs("tasklist.exe"));
    Child setup({MOLVEX_CHECK_SETUP}, {"DISPLAY=" + display_.name(), "WAYLAND_DISPLAY"}, artifacts_ / "setup");

    // Every setup_info runs the task list once: a second run means the page has made its checks
    // and is polling, holding the window hidden until the saved theme reads "system".
    for (const auto until = Clock::now() + 60s; tool_runs("tasklist.exe") < 2;) {
        ASSERT_TRUE(setup.running()) << program_errors();
        ASSERT_LT(Clock::now(), until) << "the page never called setup_info";
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(display_.visible_setup_windows(), "") << "shown before the page asked";
    ASSERT_NO_FATAL_FAILURE(save_theme("system"));
    const std::string window = wait_for_window([&] { return setup.running(); });
    ASSERT_FALSE(window.empty()) << "the window never showed: " << program_errors();

    // The page paints itself green when every check passed; the screenshot shows what failed.
    const fs::path shot = artifacts_ / "shown.png";
    std::uint32_t colour = 0;
    for (const auto until = Clock::now() + 20s; colour != 0x00c000 && Clock::now() < until;) {
        std::this_thread::sleep_for(200ms);
        const Picture shown = display_.picture(window);
        VirtualDisplay::keep(shown, shot);
        colour = shown.at(8, 8);
    }
    EXPECT_EQ(colour, 0x00c000u) << "the page's checks failed, see " << shot;

    ASSERT_NO_FATAL_FAILURE(save_theme("dark"));
    EXPECT_EQ(setup.wait_for_exit(30s), 0) << program_errors();
    EXPECT_EQ(display_.visible_setup_windows(), "");
}

TEST_F(RealProgramWithoutADisplay, StopsWithTheStartUpFailureAndAFailureStatus) {
    Child setup({MOLVEX_CHECK_SETUP}, {"DISPLAY", "WAYLAND_DISPLAY"}, artifacts_ / "setup");
    const auto status = setup.wait_for_exit(30s);
    ASSERT_TRUE(status) << "still running";
    EXPECT_NE(*status, 0);
    const std::string errors = program_errors();
    EXPECT_TRUE(errors.starts_with("error while starting Molvex Setup: ")) << errors;
    EXPECT_GT(errors.size(), std::string_view("error while starting Molvex Setup: \n").size()) << "no reason given";
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << errors;
}

}  // namespace
}  // namespace molvex::e2e
