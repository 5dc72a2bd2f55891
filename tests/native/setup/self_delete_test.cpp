// The uninstaller's delete at exit against what can happen in its folder before it runs: an
// install that lands there, an entry swapped in at the parting name, a second uninstaller.
#include "setup/self_delete.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "deadline.h"
#include "machine_files.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "setup/install_worker.h"
#include "setup/uninstall_registration.h"

namespace molvex::setup {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string folder = R"(C:\Program Files\Molvex)";

// The delayed delete's pause is held: each test lets it go on once the folder is as it wants.
class SelfDeleteAndReinstall : public testing::MachineFiles {
protected:
    void SetUp() override {
        MachineFiles::SetUp();
        hold_cmd_pause();
    }

    void install(const std::string& dir) {
        auto installed = perform_install([](std::string_view, double) {}, dir, "light", true, embedded_payload(), 0ms);
        ASSERT_TRUE(installed) << installed.error();
        std::filesystem::copy_file(UNINSTALL_DRIVER, host(dir + R"(\uninstall.exe)"),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    static platform::Command removal(const std::string& dir, std::vector<std::string> args) {
        platform::Command command;
        command.program = dir + R"(\uninstall.exe)";
        command.args = std::move(args);
        return command;
    }

    // Runs the installed uninstaller to its end with the exit; its delete then waits in its pause.
    void remove_and_exit(const std::string& dir) {
        auto removed = platform::run_to_completion(removal(dir, {"--exit"}));
        ASSERT_TRUE(removed);
        ASSERT_TRUE(removed->standard_output.ends_with("ok reverted=0 failures=0\n")) << removed->standard_output;
        ASSERT_TRUE(cmd_runs()) << "no delete was started";
    }

    // Lets the held delete go on and waits for it to end.
    void let_delete_run() {
        release_cmd_pause();
        ASSERT_TRUE(testing::eventually([&] { return !cmd_runs(); })) << "the delete still runs";
    }

    static std::vector<std::string> listing(const std::string& dir) {
        return platform::list_directory(dir).value_or(std::vector<std::string>{"(no folder)"});
    }

    static std::vector<std::string> parting_files(const std::string& dir) {
        std::vector<std::string> names = listing(dir);
        std::erase_if(names, [](const std::string& name) { return !is_parting_name(name); });
        return names;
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
    for (const std::string& dir : {folder, std::string(R"(C:\Apps\%OS% & Co\Molvex)")}) {
        SCOPED_TRACE(dir);
        ASSERT_NO_FATAL_FAILURE(install(dir));
        ASSERT_NO_FATAL_FAILURE(remove_and_exit(dir));
        ASSERT_EQ(parting_files(dir).size(), 1u) << ::testing::PrintToString(listing(dir));
        ASSERT_NO_FATAL_FAILURE(install(dir));
        ASSERT_NO_FATAL_FAILURE(let_delete_run());

        EXPECT_EQ(listing(dir), (std::vector<std::string>{"Molvex.exe", "uninstall.exe"}));
        const std::string named = registered_uninstaller();
        EXPECT_TRUE(file_exists(named)) << named;
        remove_tree(dir);
        hold_cmd_pause();
    }
}

TEST_F(SelfDeleteAndReinstall, WithoutCmdTheUninstallerStaysUnderItsOwnName) {
    ASSERT_NO_FATAL_FAILURE(install(folder));
    remove_tree(R"(C:\Windows\System32\cmd.exe)");

    auto removed = platform::run_to_completion(removal(folder, {"--exit"}));
    ASSERT_TRUE(removed);
    EXPECT_TRUE(removed->standard_output.ends_with("ok reverted=0 failures=0\n")) << removed->standard_output;
    EXPECT_EQ(listing(folder), std::vector<std::string>{"uninstall.exe"});
}

// While the delete waits, somebody moves the parting file aside and puts another entry at its
// name; del must pass over it and over whatever it leads to.
TEST_F(SelfDeleteAndReinstall, WhateverIsPutAtThePartingNameKeepsWhatItHolds) {
    const std::string victim = R"(C:\Victim)";
    using Names = std::vector<std::string>;
    // What the name shows afterwards; a link to a file is a file to del, and goes as itself.
    const struct {
        const char* what;
        std::function<void(const std::string& at)> put;
        Names at_name;
    } swaps[] = {
        {"a link to a folder", [&](const std::string& at) { fs::create_directory_symlink(host(victim), host(at)); },
         Names{"a.txt", "b.txt"}},
        {"a link to a file", [&](const std::string& at) { fs::create_symlink(host(victim + R"(\a.txt)"), host(at)); },
         Names{"(no folder)"}},
        {"a folder", [&](const std::string& at) { write_file(at + R"(\inside.txt)", {'i'}); }, Names{"inside.txt"}},
    };
    for (const auto& swap : swaps) {
        SCOPED_TRACE(swap.what);
        write_file(victim + R"(\a.txt)", {'a'});
        write_file(victim + R"(\b.txt)", {'b'});
        ASSERT_NO_FATAL_FAILURE(install(folder));
        ASSERT_NO_FATAL_FAILURE(remove_and_exit(folder));
        const auto parting = parting_files(folder);
        ASSERT_EQ(parting.size(), 1u) << ::testing::PrintToString(listing(folder));
        const std::string at = folder + "\\" + parting.front();
        ASSERT_TRUE(platform::rename_to_new_name(at, folder + R"(\aside.bin)"));
        swap.put(at);
        ASSERT_NO_FATAL_FAILURE(let_delete_run());

        EXPECT_EQ(listing(victim), (Names{"a.txt", "b.txt"}));
        EXPECT_EQ(listing(at), swap.at_name);
        EXPECT_TRUE(file_exists(folder + R"(\aside.bin)"));
        remove_tree(folder);
        remove_tree(victim);
        hold_cmd_pause();
    }
}

// B's window stays open after its removal while A removes and exits and Molvex is installed
// again. When B exits, the name it started from holds the new uninstall.exe: B leaves it and
// schedules nothing; its own file, where A moved it, goes with the next install.
TEST_F(SelfDeleteAndReinstall, ASecondUninstallerLeavesTheNewUninstallerAlone) {
    const std::string b_open = R"(C:\b-window-open)";
    write_file(b_open, {'b'});
    ASSERT_NO_FATAL_FAILURE(install(folder));
    auto b = platform::start_process(removal(folder, {"--exit-when-gone=" + b_open}));
    ASSERT_TRUE(b);
    ASSERT_TRUE(testing::eventually([&] { return !file_exists(folder + R"(\Molvex.exe)"); })) << "B removed nothing";

    ASSERT_NO_FATAL_FAILURE(remove_and_exit(folder));
    // A's delete finds its parting file still running as B.
    ASSERT_NO_FATAL_FAILURE(let_delete_run());
    const auto a_parting = parting_files(folder);
    ASSERT_EQ(a_parting.size(), 1u) << ::testing::PrintToString(listing(folder));
    ASSERT_NO_FATAL_FAILURE(install(folder));

    remove_tree(b_open);
    ASSERT_EQ(testing::exit_code_within(*b), 0u);
    EXPECT_FALSE(cmd_runs()) << "B started a delete";
    EXPECT_EQ(listing(folder), (std::vector<std::string>{"Molvex.exe", a_parting.front(), "uninstall.exe"}));
    EXPECT_EQ(registered_uninstaller(), folder + R"(\uninstall.exe)");

    ASSERT_NO_FATAL_FAILURE(install(folder));
    EXPECT_EQ(listing(folder), (std::vector<std::string>{"Molvex.exe", "uninstall.exe"}));
}

}  // namespace
}  // namespace molvex::setup
