// The uninstaller's delete at exit against an install that lands in the same folder before it runs.
#include "setup/self_delete.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "machine_files.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "setup/install_worker.h"
#include "setup/uninstall_registration.h"

namespace molvex::setup {
namespace {

using namespace std::chrono_literals;

class SelfDeleteAndReinstall : public testing::MachineFiles {
protected:
    void install(const std::string& folder) {
        auto installed = perform_install([](std::string_view, double) {}, folder, "light", true, embedded_payload(), 0ms);
        ASSERT_TRUE(installed) << installed.error();
    }

    // The uninstaller that the entry names, from its UninstallString ("\"path\" --uninstall").
    static std::string registered_uninstaller() {
        auto entry = platform::RegistryKey::open(platform::RegistryRoot::local_machine, uninstall_key);
        if (!entry) return "(no uninstall entry)";
        const auto command = entry->read_text("UninstallString");
        if (!command || !command->starts_with('"')) return "(no uninstall command)";
        return command->substr(1, command->find('"', 1) - 1);
    }
};

TEST_F(SelfDeleteAndReinstall, AnInstallRightAfterTheRemovalKeepsItsUninstaller) {
    for (const std::string folder : {R"(C:\Program Files\Molvex)", R"(C:\Apps\%OS% & Co\Molvex)"}) {
        SCOPED_TRACE(folder);
        ASSERT_NO_FATAL_FAILURE(install(folder));
        const std::string uninstaller = folder + R"(\uninstall.exe)";
        std::filesystem::copy_file(UNINSTALL_DRIVER, host(uninstaller), std::filesystem::copy_options::overwrite_existing);

        platform::Command removal;
        removal.program = uninstaller;
        removal.args = {"--exit"};
        auto removed = platform::run_to_completion(removal);
        ASSERT_TRUE(removed);
        ASSERT_TRUE(removed->standard_output.ends_with("ok reverted=0 failures=0\n")) << removed->standard_output;
        const auto exited = std::chrono::steady_clock::now();
        ASSERT_NO_FATAL_FAILURE(install(folder));
        // Only an install that is whole before the delayed delete runs can show what it reaches.
        ASSERT_LT(std::chrono::steady_clock::now() - exited, 1500ms);

        std::this_thread::sleep_for(5s);
        EXPECT_EQ(platform::list_directory(folder).value_or(std::vector<std::string>{}),
                  (std::vector<std::string>{"Molvex.exe", "uninstall.exe"}));
        const std::string named = registered_uninstaller();
        EXPECT_TRUE(file_exists(named)) << named;
        remove_tree(folder);
    }
}

TEST_F(SelfDeleteAndReinstall, WithoutCmdTheUninstallerStaysUnderItsOwnName) {
    const std::string folder = R"(C:\Program Files\Molvex)";
    ASSERT_NO_FATAL_FAILURE(install(folder));
    std::filesystem::copy_file(UNINSTALL_DRIVER, host(folder + R"(\uninstall.exe)"),
                               std::filesystem::copy_options::overwrite_existing);
    remove_tree(R"(C:\Windows\System32\cmd.exe)");

    platform::Command removal;
    removal.program = folder + R"(\uninstall.exe)";
    removal.args = {"--exit"};
    auto removed = platform::run_to_completion(removal);
    ASSERT_TRUE(removed);
    EXPECT_TRUE(removed->standard_output.ends_with("ok reverted=0 failures=0\n")) << removed->standard_output;
    EXPECT_EQ(platform::list_directory(folder).value_or(std::vector<std::string>{}),
              std::vector<std::string>{"uninstall.exe"});
}

}  // namespace
}  // namespace molvex::setup
