// The uninstaller's delete at exit with the real cmd.exe: an install that lands in the same folder
// before it runs, an uninstaller that cannot move, and a folder whose name cmd.exe could expand.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "installed_product.h"
#include "scratch.h"
#include "setup/install_worker.h"
#include "setup/shortcut.h"
#include "setup/uninstall_registration.h"
#include "win32_calls.h"

namespace molvex::setup {
namespace {

using namespace std::chrono_literals;
using platform::RegistryRoot;

class SelfDeleteAtExit : public testing::ProductScratch {
protected:
    static void install(const std::string& dir) {
        auto installed = perform_install([](std::string_view, double) {}, dir, "light", true, embedded_payload(), 0ms);
        ASSERT_TRUE(installed) << installed.error();
    }

    // Installs, puts the removal driver in as the uninstaller and has it remove Molvex and exit;
    // `before` runs just before the removal starts.
    static void install_and_remove(const std::string& dir, const std::function<void()>& before = [] {}) {
        ASSERT_NO_FATAL_FAILURE(install(dir));
        ASSERT_TRUE(platform::copy_file(UNINSTALL_DRIVER, dir + "\\uninstall.exe"));
        ASSERT_NO_FATAL_FAILURE(before());
        platform::Command command;
        command.program = dir + "\\uninstall.exe";
        command.args = {"--exit"};
        auto ran = platform::run_to_completion(command);
        ASSERT_TRUE(ran) << platform::error_text(ran.error());
        ASSERT_NE(ran->standard_output.find("ok reverted=0 failures=0"), std::string::npos) << ran->standard_output;
    }

    static bool exists(const std::string& path) { return platform::file_attributes(path).has_value(); }

    static bool gone_within(const std::string& path, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (exists(path) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(100ms);
        return !exists(path);
    }

    static std::vector<std::string> listing(const std::string& dir) {
        return platform::list_directory(dir).value_or(std::vector<std::string>{"(no folder)"});
    }
};

TEST_F(SelfDeleteAtExit, AnInstallRightAfterTheRemovalKeepsItsUninstaller) {
    const std::string dir = path("Molvex");
    ASSERT_NO_FATAL_FAILURE(install_and_remove(dir));
    const auto exited = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(install(dir));
    // Only an install that is whole before the delayed delete runs can show what it reaches.
    ASSERT_LT(std::chrono::steady_clock::now() - exited, 1500ms);

    std::this_thread::sleep_for(5s);
    auto names = listing(dir);
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Molvex.exe", "uninstall.exe"}));
    auto entry = platform::RegistryKey::open(RegistryRoot::local_machine, uninstall_key);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->read_text("UninstallString"), "\"" + dir + "\\uninstall.exe\" --uninstall");
    EXPECT_TRUE(exists(dir + "\\uninstall.exe"));
}

TEST_F(SelfDeleteAtExit, AnUninstallerThatCannotMoveIsLeftWhole) {
    const std::string dir = path("Molvex");
    {
        // Held without delete sharing while the uninstaller exits, let go well before the
        // delayed delete would run.
        std::shared_ptr<void> held;
        ASSERT_NO_FATAL_FAILURE(install_and_remove(dir, [&] {
            held = testing::hold_without_delete_sharing(dir + "\\uninstall.exe");
            ASSERT_TRUE(held);
        }));
    }
    std::this_thread::sleep_for(5s);
    EXPECT_EQ(listing(dir), std::vector<std::string>{"uninstall.exe"});
}

// Wine's cmd.exe expands the line twice, and cmd's own dynamic names are no variables that the
// environment could leave out.
TEST_F(SelfDeleteAtExit, AFolderNamedWithCmdsOwnNamesGoesAndItsLookAlikeStays) {
    const std::string look_alike = path("Tools 0");
    ASSERT_TRUE(platform::create_directories(look_alike));
    write_text(look_alike + "\\uninstall.exe", "another program's");
    for (const char* name : {"Tools %ERRORLEVEL%", "Tools %CD%", "Tools %RANDOM%", "Tools %OS% %RANDOM"}) {
        SCOPED_TRACE(name);
        const std::string dir = path(name);
        ASSERT_NO_FATAL_FAILURE(install_and_remove(dir));
        EXPECT_TRUE(gone_within(dir, 20s)) << "left: " << ::testing::PrintToString(listing(dir));
        EXPECT_TRUE(exists(look_alike + "\\uninstall.exe"));
    }
}

}  // namespace
}  // namespace molvex::setup
