// OnVirtualDisplay: a test on a freshly seeded stand-in machine with an Xvfb display and a window
// manager of its own, and a folder of its own for the logs and screenshots it keeps.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "machine_files.h"
#include "xvfb_session.h"

namespace molvex::e2e {

class OnVirtualDisplay : public molvex::testing::MachineFiles {
protected:
    void SetUp() override {
        MachineFiles::SetUp();
        artifacts_ = fs::path(MOLVEX_E2E_ARTIFACTS) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(artifacts_);
        fs::create_directories(artifacts_);
        ASSERT_NO_FATAL_FAILURE(display_.start(artifacts_, desktop(), screen()));
    }

    // What most people have: GNOME's compositing window manager, on a 1280 x 800 screen.
    virtual Desktop desktop() const { return Desktop::mutter; }
    virtual ScreenSize screen() const { return {}; }

    // Waits for the setup window to show while `running()` holds; "" when it never did.
    template <typename Running>
    std::string wait_for_window(Running running) const {
        using namespace std::chrono_literals;
        for (const auto until = std::chrono::steady_clock::now() + 90s;
             std::chrono::steady_clock::now() < until && running();) {
            if (const std::string found = display_.visible_setup_windows(); !found.empty()) {
                return found.substr(0, found.find('\n'));
            }
            std::this_thread::sleep_for(100ms);
        }
        return "";
    }

    void xdotool(const std::string& arguments) const {
        ASSERT_EQ(run_tool(display_.on_display("timeout 60 xdotool " + arguments)).status, 0) << "xdotool " << arguments;
    }

    // The grey level (0..255) of one pixel of the window's page.
    int window_grey(const std::string& window, int x, int y) const {
        const auto run = run_tool(display_.capture(window) + " | convert miff:- -crop 1x1+" + std::to_string(x) + "+" +
                                  std::to_string(y) + " +repage -colorspace gray -depth 8 -format '%[fx:int(255*p)]' info:-");
        if (run.status != 0 || run.output.empty()) {
            reading_failed("could not read the pixel " + std::to_string(x) + "," + std::to_string(y) + " of window " + window);
        }
        return std::stoi(run.output);
    }

    // Waits for the condition, up to a bound generous for a loaded machine.
    template <typename Condition>
    static bool eventually(Condition condition, std::chrono::seconds bound = std::chrono::seconds(60)) {
        using namespace std::chrono_literals;
        for (const auto until = std::chrono::steady_clock::now() + bound; std::chrono::steady_clock::now() < until;) {
            if (condition()) return true;
            std::this_thread::sleep_for(100ms);
        }
        return condition();
    }

    // Waits until the window's picture holds still: entrances and reveals are done.
    void wait_until_still(const std::string& window) const {
        using namespace std::chrono_literals;
        std::string before = display_.picture(window);
        for (const auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;) {
            std::this_thread::sleep_for(300ms);
            const std::string now = display_.picture(window);
            if (now == before) break;
            before = now;
        }
    }

    fs::path shot(std::string_view name) const { return artifacts_ / (std::string(name) + ".png"); }

    // Waits until the window's picture holds still, then keeps it as `name`.
    void settle_and_keep(const std::string& window, std::string_view name) const {
        wait_until_still(window);
        display_.screenshot(window, shot(name));
    }

    // Waits until the window shows what `shows` recognises, then keeps its still picture.
    template <typename Shows>
    void reach(const std::string& window, std::string_view name, Shows shows) const {
        const bool reached = eventually(shows, std::chrono::seconds(90));
        settle_and_keep(window, name);
        ASSERT_TRUE(reached) << "never reached " << name << ", see " << shot(name);
    }

    fs::path artifacts_;
    VirtualDisplay display_;
};

}  // namespace molvex::e2e
