// The real setup program under a virtual X display, driven by mouse clicks at the places the
// page's fixed layout puts its controls: an install through the wizard, then the removal through
// the installed uninstaller, each checked on the machine's files, registry and links.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "display_fixture.h"
#include "platform/environment.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "xvfb_session.h"

namespace molvex::e2e {
namespace {

// Window coordinates of the 780 x 520 window. Below the 44 px title bar the main panel spans
// x 232..770 and y 44..510 (a 232 px side column, a 10 px canvas margin right and below).
struct Point {
    int x;
    int y;
};

// The title bar's close button: 38 x 30, its right edge 8 px in from the window's.
constexpr Point close_button{780 - 8 - 38 / 2, 44 / 2};

// The foot's last button: 36 px high, 14 px above the panel's bottom and 14 px in from its right.
// A press 20 px inside its right edge lands on it whatever its label; 6 px inside lies in its
// padding, bright on a primary button and dark where the foot holds only a note.
constexpr Point last_foot_button{770 - 14 - 20, 510 - 14 - 36 / 2};
constexpr Point last_foot_button_face{770 - 14 - 6, 510 - 14 - 36 / 2};

// The install options screen's second checkbox, "Open Molvex when setup finishes". The body's
// content starts 30 px below the panel's top and 32 px in: eyebrow 18 + 8, title 29.9, lede
// 6 + two lines of 20.925, the field 26 + 18.75 + 8 + 42 + 14, the first checkbox 9 + 20.25 + 9,
// then this one's 9 px padding above its 20 px box.
constexpr int body_left = 232 + 32;
constexpr int launch_box_top = 44 + 30 + 26 + 30 + 48 + 109 + 38 + 9;
// A point inside its box, clear of the tick: bright when ticked, dark when not.
constexpr Point launch_box{body_left + 4, launch_box_top + 4};

// Inside the install options screen's folder field, its 42 px row about 231 px below the top, and
// the field's "Change" button with room round it for its focus ring.
constexpr Point folder_field{body_left + 120, 252};
constexpr Area change_button{657, 222, 86, 52};

// Inside the appearance screen's "Light" preview, the middle of three tiles 10 px apart, its
// 112 px preview starting about 120 px below the body's top; dark on every other screen.
constexpr Point light_preview{body_left + 474 / 2, 44 + 30 + 120 + 86};

// The top middle of a finish screen's 52 px result mark, above its tick; elsewhere the same spot
// holds a dim eyebrow or lies above a title's lower-case letters.
constexpr Point result_mark{body_left + 26, 44 + 30 + 6};

constexpr std::string_view default_install_dir = R"(C:\Program Files\Molvex)";
constexpr std::string_view default_molvex_exe = R"(C:\Program Files\Molvex\Molvex.exe)";
constexpr std::string_view uninstall_key = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Molvex)";

// A started process ended if it is still running when the test stops.
class Started {
public:
    explicit Started(platform::Process process) : process_(std::move(process)) {}
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    ~Started() {
        if (!exit_code_) (void)process_.terminate(1);
    }

    std::optional<std::uint32_t> exit_code() {
        if (!exit_code_) {
            if (auto polled = process_.try_wait(); polled && *polled) exit_code_ = *polled;
        }
        return exit_code_;
    }

private:
    platform::Process process_;
    std::optional<std::uint32_t> exit_code_;
};

class Wizard : public OnVirtualDisplay {
protected:
    // Clicks `times` times in place, 80 ms apart: twice makes a double-click.
    void click(const std::string& window, Point at, int times = 1) const {
        const auto run = run_tool(display_.on_display("timeout 20 xdotool " + display_.pointer_to(window, at.x, at.y) +
                                                      " click --repeat " + std::to_string(times) + " --delay 80 1"));
        ASSERT_EQ(run.status, 0) << "xdotool could not click at " << at.x << "," << at.y;
    }

    bool bright(const std::string& window, Point at) const { return window_grey(window, at.x, at.y) > 128; }

    static bool has_uninstall_entry() {
        return platform::RegistryKey::open(platform::RegistryRoot::local_machine, uninstall_key).has_value();
    }

    std::string start_menu_link() const {
        const auto data = platform::env_var("ProgramData");
        return (data.is_set() ? data.value : std::string(R"(C:\ProgramData)")) +
               R"(\Microsoft\Windows\Start Menu\Programs\Molvex.lnk)";
    }

    std::string desktop_link() const {
        const auto desktop = platform::desktop_folder();
        EXPECT_TRUE(desktop) << "the seeded machine has a desktop";
        return desktop.value_or("") + R"(\Molvex.lnk)";
    }

    // Installs through the wizard into `typed` (typed into the folder field) or the default folder,
    // then removes Molvex through the installed uninstaller, checking the machine after each.
    void install_then_remove(std::optional<std::string> typed) {
        const std::string folder = typed.value_or(std::string(default_install_dir));
        const std::string molvex_exe = folder + R"(\Molvex.exe)";
        const std::string uninstaller = folder + R"(\uninstall.exe)";
        // Install: options (untick "Open Molvex"), Next, appearance, Install, finish, close.
        {
            Child setup({MOLVEX_SETUP}, {"DISPLAY=" + display_.name(), "WAYLAND_DISPLAY"}, artifacts_ / "setup");
            const std::string window = wait_for_window([&] { return setup.running(); });
            ASSERT_FALSE(window.empty()) << "the setup window never showed: " << errors_of("setup");

            const auto primary_last = [&] { return bright(window, last_foot_button_face); };
            ASSERT_NO_FATAL_FAILURE(reach(window, "1-install-options", [&] {
                return primary_last() && bright(window, launch_box) && !bright(window, result_mark);
            }));
            ASSERT_NO_FATAL_FAILURE(click(window, launch_box));
            ASSERT_NO_FATAL_FAILURE(reach(window, "2-launch-unticked", [&] {
                return primary_last() && !bright(window, launch_box) && !bright(window, light_preview);
            }));

            if (typed) {
                ASSERT_NO_FATAL_FAILURE(click(window, folder_field));
                ASSERT_NO_FATAL_FAILURE(type_then_tab(window, "ctrl+a BackSpace", *typed, change_button, "Change"));
            }
            ASSERT_NO_FATAL_FAILURE(click(window, last_foot_button));  // Next
            ASSERT_NO_FATAL_FAILURE(
                reach(window, "3-appearance", [&] { return primary_last() && bright(window, light_preview); }));
            ASSERT_FALSE(file_exists(molvex_exe)) << "installed before Install was pressed";
            ASSERT_NO_FATAL_FAILURE(click(window, last_foot_button));  // Install

            EXPECT_TRUE(eventually([&] {
                return file_exists(molvex_exe) && file_exists(uninstaller) && has_uninstall_entry() &&
                       file_exists(start_menu_link()) && file_exists(desktop_link());
            })) << "the install did not finish";
            ASSERT_NO_FATAL_FAILURE(
                reach(window, "4-finish", [&] { return primary_last() && bright(window, result_mark); }));

            ASSERT_NO_FATAL_FAILURE(click(window, close_button));
            EXPECT_EQ(setup.wait_for_exit(30s), 0) << errors_of("setup");
        }

        auto entry = platform::RegistryKey::open(platform::RegistryRoot::local_machine, uninstall_key);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->read_text("DisplayName"), "Molvex");
        EXPECT_EQ(entry->read_text("InstallLocation"), folder);

        // Removal: the installed uninstaller, started from inside the machine; Uninstall, Close.
        ASSERT_NO_FATAL_FAILURE(set_environment("DISPLAY", display_.name()));
        ASSERT_NO_FATAL_FAILURE(unset_environment("WAYLAND_DISPLAY"));
        platform::Command command;
        command.program = uninstaller;
        auto process = platform::start_process(command);
        ASSERT_TRUE(process) << platform::error_text(process.error());
        Started uninstall(std::move(*process));
        const std::string window = wait_for_window([&] { return !uninstall.exit_code(); });
        ASSERT_FALSE(window.empty()) << "the uninstall window never showed";

        const auto primary_last = [&] { return bright(window, last_foot_button_face); };
        ASSERT_NO_FATAL_FAILURE(
            reach(window, "5-uninstall-options", [&] { return primary_last() && !bright(window, result_mark); }));
        ASSERT_NO_FATAL_FAILURE(click(window, last_foot_button));  // Uninstall
        EXPECT_TRUE(eventually([&] {
            return !file_exists(molvex_exe) && !has_uninstall_entry() && !file_exists(start_menu_link()) &&
                   !file_exists(desktop_link());
        })) << "the removal did not finish";
        ASSERT_NO_FATAL_FAILURE(reach(window, "6-removed", [&] { return primary_last() && bright(window, result_mark); }));

        ASSERT_NO_FATAL_FAILURE(click(window, last_foot_button));  // Close
        EXPECT_TRUE(eventually([&] { return uninstall.exit_code().has_value(); }, 30s)) << "the uninstaller kept running";
        EXPECT_EQ(uninstall.exit_code(), 0u);
        // The uninstaller deletes itself and its folder a few seconds after it exits.
        EXPECT_TRUE(eventually([&] { return !file_exists(uninstaller) && !file_exists(folder); }))
            << "left behind: " << (file_exists(uninstaller) ? uninstaller : folder);
    }

    std::string errors_of(std::string_view program) const {
        return read_text(artifacts_ / (std::string(program) + ".err"));
    }
};

TEST_F(Wizard, InstallsThroughItsScreensThenTheInstalledUninstallerRemovesEverythingAndItself) {
    install_then_remove(std::nullopt);
}

// Typed as a person would: cmd.exe would read %OS% as Windows_NT and & as a second command.
TEST_F(Wizard, AFolderWithPercentNamesAndAmpersandsIsInstalledAndRemovedAloneBesideItsLookAlike) {
    const std::string look_alike = R"(C:\Apps\Windows_NT & Co)";
    write_file(look_alike + R"(\uninstall.exe)", {'k', 'e', 'e', 'p'});
    install_then_remove(R"(C:\Apps\%OS% & Co)");
    EXPECT_TRUE(file_exists(look_alike + R"(\uninstall.exe)")) << "the look-alike folder lost its uninstaller";
    EXPECT_TRUE(file_exists(R"(C:\Apps)"));
}

TEST_F(Wizard, ADoubleClickOnNextLandsOnTheAppearanceScreen) {
    Child setup({MOLVEX_SETUP}, {"DISPLAY=" + display_.name(), "WAYLAND_DISPLAY"}, artifacts_ / "setup");
    const std::string window = wait_for_window([&] { return setup.running(); });
    ASSERT_FALSE(window.empty()) << "the setup window never showed: " << errors_of("setup");

    const auto primary_last = [&] { return bright(window, last_foot_button_face); };
    ASSERT_NO_FATAL_FAILURE(reach(window, "1-install-options", [&] {
        return primary_last() && bright(window, launch_box) && !bright(window, light_preview);
    }));
    ASSERT_NO_FATAL_FAILURE(click(window, last_foot_button, 2));  // Next, where Install will stand
    const auto appearance = [&] { return primary_last() && bright(window, light_preview); };
    ASSERT_NO_FATAL_FAILURE(reach(window, "2-appearance", [&] { return !setup.running() || appearance(); }));
    // The picture has held still since, so the second click has long been handled.
    ASSERT_TRUE(setup.running()) << "the window closed after the double-click";
    EXPECT_TRUE(appearance()) << "the double-click went past the appearance screen";
    EXPECT_FALSE(file_exists(default_molvex_exe)) << "the second click started the install";

    ASSERT_NO_FATAL_FAILURE(click(window, close_button));
    EXPECT_EQ(setup.wait_for_exit(30s), 0) << errors_of("setup");
    EXPECT_FALSE(file_exists(default_molvex_exe));
    EXPECT_FALSE(has_uninstall_entry());
}

}  // namespace
}  // namespace molvex::e2e
