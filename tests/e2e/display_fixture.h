// OnVirtualDisplay: a test on a freshly seeded stand-in machine with an Xvfb display and a window
// manager of its own, and a folder of its own for the logs and screenshots it keeps.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "deadline.h"
#include "machine_files.h"
#include "platform/registry.h"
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

    // Waits while `running()` holds for the setup window to show on the screen: its id, "" when it
    // never did.
    template <typename Running>
    std::string wait_for_window(Running running) const {
        using namespace std::chrono_literals;
        std::string unseen;
        for (const auto until = std::chrono::steady_clock::now() + 90s;
             std::chrono::steady_clock::now() < until && running();) {
            if (const std::string found = display_.visible_setup_windows(); !found.empty()) {
                unseen = found.substr(0, found.find('\n'));
                if (display_.shows_page(unseen)) return unseen;
            }
            std::this_thread::sleep_for(100ms);
        }
        if (!unseen.empty() && running()) ADD_FAILURE() << "the screen never showed the page of window " << unseen;
        return "";
    }

    void xdotool(const std::string& arguments) const {
        ASSERT_EQ(run_tool(display_.on_display("timeout 60 xdotool " + arguments)).status, 0) << "xdotool " << arguments;
    }

    // The grey level (0..255) of one pixel of the window's page.
    int window_grey(const std::string& window, int x, int y) const { return display_.grey(window, x, y); }

    // Waits for the condition, up to a bound generous for a loaded machine, asking every tenth of
    // a second.
    template <typename Condition>
    static bool eventually(Condition condition, std::chrono::seconds bound = std::chrono::seconds(60)) {
        return testing::eventually(condition, bound, std::chrono::milliseconds(100));
    }

    // The theme the page reads at its start, as an earlier run saved it.
    void save_theme(std::string_view theme) {
        auto key = platform::RegistryKey::create(platform::RegistryRoot::current_user, R"(Software\Molvex)");
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->set_string("Theme", theme));
    }

    // Types `text` key by key where the keyboard focus is, after the keys `first` (such as
    // "ctrl+a BackSpace"; none when empty), and ends with Tab. The web view hands keys to the page
    // in order, but a click can overtake keys still on their way: the text is in once the focus has
    // visibly moved on to the next control, which lies in `next` and is called `next_name`.
    void type_then_tab(const std::string& window, std::string_view first, const std::string& text, Area next,
                       std::string_view next_name) const {
        const auto look_of_next = [&] { return display_.digest(window, next); };
        const std::string keys = first.empty() ? "" : "key " + std::string(first) + " ";
        ASSERT_NO_FATAL_FAILURE(xdotool(keys + "type --delay 10 '" + text + "'"));
        const std::uint64_t before = look_of_next();
        ASSERT_NO_FATAL_FAILURE(xdotool("key Tab"));
        ASSERT_TRUE(eventually([&] { return look_of_next() != before; }, std::chrono::seconds(30)))
            << "the focus never reached " << next_name << " after typing '" << text << "'";
    }

    // Waits until the window's picture holds still: entrances and reveals are done.
    void wait_until_still(const std::string& window) const {
        using namespace std::chrono_literals;
        std::uint64_t before = display_.digest(window);
        for (const auto until = std::chrono::steady_clock::now() + 30s;;) {
            std::this_thread::sleep_for(300ms);
            const std::uint64_t now = display_.digest(window);
            if (now == before) return;
            if (std::chrono::steady_clock::now() > until) {
                reading_failed("window " + window + " never held still for 300 ms within 30 s");
            }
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
