// The engine on Windows: unpacking the payload, a whole installation into a folder on drive C
// with its shortcuts and its registry entries, and its removal by the installed uninstaller,
// which then has the real cmd.exe delete it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "config/identity.h"
#include "config/payload.h"
#include "deadline.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "platform/utf16.h"
#include "platform/registry.h"
#include "installed_product.h"
#include "file_writes.h"
#include "scratch.h"
#include "win32_calls.h"
#include "setup/install_worker.h"
#include "setup/payload.h"
#include "setup/shortcut.h"
#include "setup/uninstall_registration.h"
#include "setup/uninstall_worker.h"

namespace molvex::setup {
namespace {

using platform::RegistryKey;
using platform::RegistryRoot;

// Global across tests, so every test that checks it clears it first.
std::vector<std::string> steps;
// Appends a step name only when it differs from the last one, so repeated reports collapse:
// "extract", "extract", "shortcuts" records {"extract", "shortcuts"}. The progress fraction is
// ignored.
const ProgressSink record = [](std::string_view step, double) {
    if (steps.empty() || steps.back() != step) steps.emplace_back(step);
};

using Unpacking = testing::Scratch;

TEST_F(Unpacking, TheEmbeddedPayloadLandsBesideTheFolderVerified) {
    steps.clear();
    // A zero delay runs the extraction without waiting; the verified result is left as
    // Molvex.exe.new beside the folder's final names.
    ASSERT_TRUE(extract_payload(record, folder(), embedded_payload(), std::chrono::milliseconds(0)));
    auto unpacked = platform::file_attributes(path("Molvex.exe.new"));
    ASSERT_TRUE(unpacked);
    // The size is compared as text because the configuration holds the plain payload size as a
    // string.
    EXPECT_EQ(std::to_string(unpacked->size), config::payload_plain_size_text());
    EXPECT_EQ(steps, std::vector<std::string>{"extract"});
}

TEST_F(Unpacking, ADigestThatDoesNotMatchLeavesNoFile) {
    Payload wrong = embedded_payload();
    // A 64-character hex text, the length of a SHA-256 digest, so only its content differs from
    // the real one.
    const std::string zeros(64, '0');
    wrong.sha256_hex = zeros;
    EXPECT_FALSE(extract_payload(record, folder(), wrong, std::chrono::milliseconds(0)));
    // A failed check must leave no partial temporary file behind.
    EXPECT_FALSE(platform::file_attributes(path("Molvex.exe.new")));
}

// A whole installation.
using Installation = testing::ProductScratch;

TEST_F(Installation, PlacesMolvexTheUninstallerLinksAndRegistration) {
    steps.clear();
    const std::string dir = path("Programs\\Molvex");
    auto installed = perform_install(record, dir, "light", true, embedded_payload(), std::chrono::milliseconds(0));
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(*installed, dir);
    // The five steps are expected once each and in this order.
    EXPECT_EQ(steps, (std::vector<std::string>{"prepare", "extract", "shortcuts", "register", "done"}));

    EXPECT_EQ(std::to_string(platform::file_attributes(dir + "\\Molvex.exe")->size), config::payload_plain_size_text());
    // The temporary name is gone, which shows the unpacked file was moved to its final name.
    EXPECT_FALSE(platform::file_attributes(dir + "\\Molvex.exe.new"));
    // The uninstaller is a copy of the running test executable; only the sizes are compared.
    EXPECT_EQ(platform::file_attributes(dir + "\\uninstall.exe")->size,
              platform::file_attributes(*platform::current_exe_path())->size);

    const ShortcutPaths links = shortcut_paths();
    EXPECT_TRUE(platform::file_attributes(links.start_menu)) << links.start_menu;
    // With the fourth argument true a desktop link is expected; AnUpdateOverwritesInPlace passes
    // false and expects none.
    ASSERT_TRUE(links.desktop);
    EXPECT_TRUE(platform::file_attributes(*links.desktop)) << *links.desktop;

    auto entry = RegistryKey::open(RegistryRoot::local_machine, uninstall_key);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->read_text("DisplayVersion"), std::string(config::version));
    EXPECT_EQ(entry->read_text("InstallLocation"), dir);
    EXPECT_EQ(RegistryKey::open(RegistryRoot::current_user, settings_key)->read_text(theme_value), "light");
}

// Folders at the temporary names, as a crash or anybody who can write the folder may leave them,
// and the parting file of an earlier uninstaller go before the install needs the names.
TEST_F(Installation, LeftoversAtTheTemporaryNamesAndEarlierPartingFilesGo) {
    const std::string dir = path("Molvex");
    for (const char* name : {"Molvex.exe.new", "uninstall.exe.new"}) {
        // Nested folders with files make the install remove whole trees at the temporary names,
        // not just files.
        ASSERT_TRUE(platform::create_directories(dir + "\\" + name + "\\deeper"));
        write_text(dir + "\\" + name + "\\deeper\\inside.txt", "i");
    }
    // A name of the uninstaller's parting form, which the install must also remove.
    write_text(dir + "\\uninstall-0123456789abcdef.old", "an earlier uninstaller");

    auto installed = perform_install(record, dir, "light", true, embedded_payload(), std::chrono::milliseconds(0));
    ASSERT_TRUE(installed) << installed.error();
    auto names = platform::list_directory(dir).value_or(std::vector<std::string>{"(no folder)"});
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Molvex.exe", "uninstall.exe"}));
}

TEST_F(Installation, AnUpdateOverwritesInPlace) {
    const std::string dir = path("Molvex");
    ASSERT_TRUE(perform_install(record, dir, "dark", false, embedded_payload(), std::chrono::milliseconds(0)));
    // The second install over the same folder changes only the theme and still reports the same
    // folder.
    auto again = perform_install(record, dir, "system", false, embedded_payload(), std::chrono::milliseconds(0));
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, dir);
    EXPECT_EQ(RegistryKey::open(RegistryRoot::current_user, settings_key)->read_text(theme_value), "system");
    const ShortcutPaths links = shortcut_paths();
    ASSERT_TRUE(links.desktop);
    EXPECT_FALSE(platform::file_attributes(*links.desktop));
}

// An installation whose uninstaller is the removal driver, which runs perform_uninstall from
// the installed folder the way uninstall.exe does and, with "--exit", the handler at exit.
class Removal : public Installation {
protected:
    void install_into(const std::string& dir) {
        auto installed = perform_install(record, dir, "light", true, embedded_payload(), std::chrono::milliseconds(0));
        ASSERT_TRUE(installed) << installed.error();
        ASSERT_EQ(*installed, dir);
        ASSERT_TRUE(testing::copy_new(UNINSTALL_DRIVER, dir + "\\uninstall.exe"));
        ASSERT_TRUE(testing::copy_new(STANDIN_MOLVEX, dir + "\\Molvex.exe"));
        ASSERT_TRUE(testing::store_credential(credential_target));
    }

    // Runs the installed uninstaller with the given arguments and optional working folder; on a
    // launch failure it records a non-fatal failure and returns empty output so the test can go
    // on.
    std::string remove(const std::string& dir, std::vector<std::string> args,
                       std::optional<std::string> working_dir = {}) {
        platform::Command command;
        command.program = dir + "\\uninstall.exe";
        command.args = std::move(args);
        command.working_dir = std::move(working_dir);
        auto ran = platform::run_to_completion(command);
        EXPECT_TRUE(ran) << platform::error_text(ran.error());
        return ran ? ran->standard_output : std::string();
    }

    static bool exists(const std::string& path) { return platform::file_attributes(path).has_value(); }
};

TEST_F(Removal, RemovesEverythingAndCmdDeletesTheUninstallerFromAnOddFolderOnly) {
    // Blanks, "&" and a variable's name in the folder; beside it the folder that %OS% names.
    const std::string dir = path("Tools & %OS% Molvex");
    // %OS% expands to Windows_NT on Windows, so this decoy is what the folder name would become if
    // cmd.exe expanded it; its uninstall.exe must survive.
    const std::string decoy = path("Tools & Windows_NT Molvex");
    ASSERT_TRUE(platform::create_directories(decoy));
    write_text(decoy + "\\uninstall.exe", "another program's");
    install_into(dir);

    // "--exit" also runs the handler at exit, which starts cmd.exe to delete the uninstaller and
    // its folder after the driver has gone.
    const std::string output = remove(dir, {"--exit"});
    EXPECT_NE(output.find("ok reverted=0 failures=0"), std::string::npos) << output;
    EXPECT_FALSE(exists(dir + "\\Molvex.exe"));
    const ShortcutPaths links = shortcut_paths();
    EXPECT_FALSE(exists(links.start_menu));
    ASSERT_TRUE(links.desktop);
    EXPECT_FALSE(exists(*links.desktop));
    EXPECT_FALSE(RegistryKey::open(RegistryRoot::local_machine, uninstall_key));
    EXPECT_FALSE(RegistryKey::open(RegistryRoot::current_user, settings_key));
    EXPECT_FALSE(testing::has_credential(credential_target));

    // cmd.exe deletes after a pause, so the folder's removal is polled for up to 20 seconds.
    EXPECT_TRUE(testing::eventually([&] { return !exists(dir); }, std::chrono::seconds(20)))
        << "cmd.exe removes the uninstaller and its folder";
    EXPECT_TRUE(exists(decoy + "\\uninstall.exe"));
}

TEST_F(Removal, AnEmptyLocalAppDataDeletesNothingBesideTheWorkingFolder) {
    const std::string dir = path("Molvex");
    install_into(dir);
    const std::string work = path("work");
    ASSERT_TRUE(platform::create_directories(work + "\\Molvex"));
    write_text(work + "\\Molvex\\keep.txt", "keep");

    const auto local = platform::env_var("LOCALAPPDATA");
    // An empty LOCALAPPDATA would leave a relative per-user data path; the working folder holds
    // Molvex\keep.txt, which must survive that removal.
    ASSERT_TRUE(testing::set_environment(u"LOCALAPPDATA", u""));
    const std::string output = remove(dir, {"--revert"}, work);
    // Restored before the checks on output, so a failed expectation below still leaves the
    // variable as it was.
    ASSERT_TRUE(testing::set_environment(u"LOCALAPPDATA", platform::utf8_to_utf16(local.value)));

    // "--revert" reports one reverted item where "--exit" reports none.
    EXPECT_NE(output.find("ok reverted=1 failures=0"), std::string::npos) << output;
    EXPECT_FALSE(exists(dir + "\\Molvex.exe"));
    EXPECT_TRUE(exists(work + "\\Molvex\\keep.txt"));
}

TEST_F(Removal, ReadOnlyFilesAndLinksAreReplacedByTheUpdateAndRemovedByTheRemoval) {
    const std::string dir = path("Molvex");
    install_into(dir);
    const ShortcutPaths links = shortcut_paths();
    ASSERT_TRUE(links.desktop);
    // Read-only copies of the program and both links make the second install_into replace files it
    // cannot simply overwrite.
    for (const auto& name : {dir + "\\Molvex.exe", links.start_menu, *links.desktop}) {
        ASSERT_TRUE(testing::make_read_only(name)) << name;
    }
    install_into(dir);
    // A link no longer read-only shows the update wrote a new file instead of leaving the old one.
    EXPECT_FALSE(testing::is_read_only(links.start_menu)) << "the update wrote a new link";

    const std::string local = path("Local");
    // A per-user data tree under a redirected LOCALAPPDATA, with a read-only file deep inside,
    // which the removal must still delete whole.
    const std::string pack = local + "\\Molvex\\store\\objects\\pack\\pack-1.pack";
    ASSERT_TRUE(platform::create_directories(local + "\\Molvex\\store\\objects\\pack"));
    write_text(pack, "pack");
    for (const auto& name : {dir + "\\Molvex.exe", links.start_menu, *links.desktop, pack}) {
        ASSERT_TRUE(testing::make_read_only(name)) << name;
    }
    const auto saved = platform::env_var("LOCALAPPDATA");
    ASSERT_TRUE(testing::set_environment(u"LOCALAPPDATA", platform::utf8_to_utf16(local)));
    const std::string output = remove(dir, {"--revert"});
    ASSERT_TRUE(testing::set_environment(u"LOCALAPPDATA", platform::utf8_to_utf16(saved.value)));

    EXPECT_NE(output.find("ok reverted=1 failures=0"), std::string::npos) << output;
    EXPECT_FALSE(exists(dir + "\\Molvex.exe"));
    EXPECT_FALSE(exists(links.start_menu));
    EXPECT_FALSE(exists(*links.desktop));
    EXPECT_FALSE(exists(local + "\\Molvex"));
}

TEST_F(Installation, AFolderPastTheOldPathLimitGetsEveryFileLinkAndEntry) {
    // Where the folder is already there, where it leads is read from its own handle.
    for (const bool existing : {false, true}) {
        std::string dir = folder() + (existing ? "\\existing" : "\\new");
        while (dir.size() <= 300) dir += "\\a folder name that makes the path longer";
        dir += "\\Molvex";
        if (existing) {
            ASSERT_TRUE(platform::create_directories(dir));
        }
        auto installed = perform_install(record, dir, "light", true, embedded_payload(), std::chrono::milliseconds(0));
        ASSERT_TRUE(installed) << installed.error();
        EXPECT_TRUE(platform::file_attributes(dir + "\\Molvex.exe"));
        EXPECT_TRUE(platform::file_attributes(dir + "\\uninstall.exe"));
        const ShortcutPaths links = shortcut_paths();
        EXPECT_TRUE(platform::file_attributes(links.start_menu));
        ASSERT_TRUE(links.desktop);
        EXPECT_TRUE(platform::file_attributes(*links.desktop));
        // The stored install location must be the long path as given, unchanged.
        EXPECT_EQ(RegistryKey::open(RegistryRoot::local_machine, uninstall_key)->read_text("InstallLocation"), dir);
    }
}

}  // namespace
}  // namespace molvex::setup
