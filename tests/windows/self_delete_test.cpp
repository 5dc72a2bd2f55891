// The uninstaller's delete at exit with the real cmd.exe: an install that lands in the same folder
// before it runs, an uninstaller that cannot move, a folder whose name cmd.exe could expand, an
// entry put at the parting name, and a second uninstaller.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "deadline.h"
#include "installed_product.h"
#include "links.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "file_writes.h"
#include "scratch.h"
#include "setup/install_worker.h"
#include "setup/self_delete.h"
#include "setup/shortcut.h"
#include "setup/uninstall_registration.h"
#include "win32_calls.h"

namespace molvex::setup {
namespace {

using namespace std::chrono_literals;
using platform::RegistryRoot;
using Names = std::vector<std::string>;

// Real cmd.exe pauses about two seconds: a wait for its end allows for a loaded machine.
constexpr std::chrono::milliseconds delete_limit{20'000};

class SelfDeleteAtExit : public testing::ProductScratch {
protected:
    void SetUp() override {
        ProductScratch::SetUp();
        ASSERT_TRUE(testing::eventually([] { return !cmd_runs(); }, delete_limit)) << "an earlier delete still runs";
    }

    static void install(const std::string& dir) {
        auto installed = perform_install([](std::string_view, double) {}, dir, "light", true, embedded_payload(), 0ms);
        ASSERT_TRUE(installed) << installed.error();
    }

    static platform::Command removal(const std::string& dir, std::vector<std::string> args) {
        platform::Command command;
        command.program = dir + "\\uninstall.exe";
        command.args = std::move(args);
        return command;
    }

    // Installs, puts the removal driver in as the uninstaller and has it remove Molvex and exit;
    // `before` runs just before the removal starts.
    static void install_and_remove(const std::string& dir, const std::function<void()>& before = [] {}) {
        ASSERT_NO_FATAL_FAILURE(install(dir));
        ASSERT_TRUE(testing::copy_new(UNINSTALL_DRIVER, dir + "\\uninstall.exe"));
        ASSERT_NO_FATAL_FAILURE(before());
        auto ran = platform::run_to_completion(removal(dir, {"--exit"}));
        ASSERT_TRUE(ran) << platform::error_text(ran.error());
        ASSERT_NE(ran->standard_output.find("ok reverted=0 failures=0"), std::string::npos) << ran->standard_output;
    }

    static bool exists(const std::string& path) { return platform::file_attributes(path).has_value(); }

    static bool cmd_runs() { return testing::processes_named("cmd.exe").value_or(0) > 0; }

    static bool deletes_end() { return testing::eventually([] { return !cmd_runs(); }, delete_limit); }

    static Names listing(const std::string& dir) {
        auto names = platform::list_directory(dir).value_or(Names{"(no folder)"});
        std::ranges::sort(names);
        return names;
    }

    static Names parting_files(const std::string& dir) {
        Names names = listing(dir);
        std::erase_if(names, [](const std::string& name) { return !is_parting_name(name); });
        return names;
    }

    static void expect_registered_uninstaller(const std::string& dir) {
        auto entry = platform::RegistryKey::open(RegistryRoot::local_machine, uninstall_key);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->read_text("UninstallString"), "\"" + dir + "\\uninstall.exe\" --uninstall");
        EXPECT_TRUE(exists(dir + "\\uninstall.exe"));
    }
};

TEST_F(SelfDeleteAtExit, AnInstallRightAfterTheRemovalKeepsItsUninstaller) {
    const std::string dir = path("Molvex");
    ASSERT_NO_FATAL_FAILURE(install_and_remove(dir));
    ASSERT_NO_FATAL_FAILURE(install(dir));
    // Only an install that is whole before the delayed delete runs can show what it reaches.
    ASSERT_TRUE(cmd_runs()) << "the delete ran before the install was whole";

    ASSERT_TRUE(deletes_end());
    EXPECT_EQ(listing(dir), (Names{"Molvex.exe", "uninstall.exe"}));
    expect_registered_uninstaller(dir);
}

TEST_F(SelfDeleteAtExit, AnUninstallerThatCannotMoveIsLeftWhole) {
    const std::string dir = path("Molvex");
    // Held without delete sharing from before the uninstaller starts until it has exited.
    std::shared_ptr<void> held;
    ASSERT_NO_FATAL_FAILURE(install_and_remove(dir, [&] {
        held = testing::hold_without_delete_sharing(dir + "\\uninstall.exe");
        ASSERT_TRUE(held);
    }));
    // A delete started at exit would still be in its pause.
    EXPECT_FALSE(cmd_runs());
    EXPECT_EQ(listing(dir), Names{"uninstall.exe"});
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
        ASSERT_TRUE(deletes_end());
        EXPECT_FALSE(exists(dir)) << "left: " << ::testing::PrintToString(listing(dir));
        EXPECT_TRUE(exists(look_alike + "\\uninstall.exe"));
    }
}

// The delete's own command, run to its end, against what somebody may have put at the parting
// name during the pause. Wine 8 makes no junctions (FSCTL_SET_REPARSE_POINT answers
// ERROR_NOT_SUPPORTED); its host link to a folder is what Windows programs there see as one.
TEST_F(SelfDeleteAtExit, TheDeleteCommandPassesOverAFolderOrAFolderLinkAtTheName) {
    const std::string dir = path("Molvex");
    const std::string victim = path("Victim");
    ASSERT_TRUE(platform::create_directories(victim));
    write_text(victim + "\\a.txt", "a");
    write_text(victim + "\\b.txt", "b");
    ASSERT_TRUE(platform::create_directories(dir));
    write_text(dir + "\\notes.txt", "keeps the folder");
    const struct {
        const char* what;
        const char* name;
        std::function<void(const std::string& at)> put;
        Names at_name;
    } entries[] = {
        {"the parting file", "uninstall-0000000000000001.old", [&](const std::string& at) { write_text(at, "p"); },
         Names{"(no folder)"}},
        {"a folder", "uninstall-0000000000000002.old",
         [&](const std::string& at) {
             ASSERT_TRUE(platform::create_directories(at));
             write_text(at + "\\inside.txt", "i");
         },
         Names{"inside.txt"}},
        {"a link to a folder", "uninstall-0000000000000003.old",
         [&](const std::string& at) { ASSERT_TRUE(testing::plant_link(at, victim)); }, Names{"a.txt", "b.txt"}},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.what);
        const std::string at = dir + "\\" + entry.name;
        ASSERT_NO_FATAL_FAILURE(entry.put(at));

        auto ran = platform::run_to_completion(self_delete_command(at, dir));
        ASSERT_TRUE(ran) << platform::error_text(ran.error());
        EXPECT_EQ(listing(victim), (Names{"a.txt", "b.txt"})) << ran->standard_error;
        EXPECT_EQ(listing(at), entry.at_name);
        EXPECT_TRUE(exists(dir + "\\notes.txt"));
    }
    // The scratch folder's removal opens no host link, so the link goes here.
    EXPECT_TRUE(testing::remove_link(dir + "\\" + entries[2].name));
}

// B's window stays open after its removal while A removes and exits and Molvex is installed
// again. When B exits, the name it started from holds the new uninstall.exe: B leaves it and
// schedules nothing; its own file, where A moved it, goes with the next install.
TEST_F(SelfDeleteAtExit, ASecondUninstallerLeavesTheNewUninstallerAlone) {
    const std::string dir = path("Molvex");
    const std::string b_open = path("b-window-open");
    write_text(b_open, "b");
    ASSERT_NO_FATAL_FAILURE(install(dir));
    ASSERT_TRUE(testing::copy_new(UNINSTALL_DRIVER, dir + "\\uninstall.exe"));
    auto b = platform::start_process(removal(dir, {"--exit-when-gone=" + b_open}));
    ASSERT_TRUE(b) << platform::error_text(b.error());
    ASSERT_TRUE(testing::eventually([&] { return !exists(dir + "\\Molvex.exe"); })) << "B removed nothing";

    auto a = platform::run_to_completion(removal(dir, {"--exit"}));
    ASSERT_TRUE(a) << platform::error_text(a.error());
    ASSERT_NE(a->standard_output.find("ok reverted=0 failures=0"), std::string::npos) << a->standard_output;
    // A's delete finds its parting file still running as B.
    ASSERT_TRUE(deletes_end());
    const Names a_parting = parting_files(dir);
    ASSERT_EQ(a_parting.size(), 1u) << ::testing::PrintToString(listing(dir));
    ASSERT_NO_FATAL_FAILURE(install(dir));

    ASSERT_TRUE(platform::delete_file(b_open));
    ASSERT_EQ(testing::exit_code_within(*b), 0u);
    // A delete started by B would still be in its pause.
    EXPECT_FALSE(cmd_runs()) << "B started a delete";
    EXPECT_EQ(listing(dir), (Names{"Molvex.exe", a_parting.front(), "uninstall.exe"}));
    expect_registered_uninstaller(dir);

    ASSERT_NO_FATAL_FAILURE(install(dir));
    EXPECT_EQ(listing(dir), (Names{"Molvex.exe", "uninstall.exe"}));
}

}  // namespace
}  // namespace molvex::setup
