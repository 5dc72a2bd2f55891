/*
 * Runs the uninstaller end to end on an emulated machine and checks what each run deletes and
 * keeps. Each fixture installs the product, copies the uninstall driver in as uninstall.exe, and
 * adds a stored credential and local data. It then runs the driver and splits its output into
 * progress events and a final outcome line. The tests vary --revert, the product's undo result, a
 * locked executable, LOCALAPPDATA and an undeletable uninstall entry. The SelfDelete fixtures hold
 * the delayed delete's pause so its effect is checked only after the uninstaller has ended, and
 * the last test pins the exact command and environment built for that delete.
 */
#include "setup/uninstall_worker.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "deadline.h"
#include "machine_files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "setup/install_worker.h"
#include "setup/self_delete.h"
#include "setup/uninstall_registration.h"

namespace molvex::setup {
namespace {

using platform::RegistryRoot;

// Windows-style paths on the emulated machine; host() maps one to its real file wherever
// std::filesystem touches it directly.
const std::string folder = R"(C:\Program Files\Molvex)";
const std::string uninstaller = folder + R"(\uninstall.exe)";
const std::string product = folder + R"(\Molvex.exe)";
// Where the install is expected to put its two shortcuts, and the per-user data folder that
// install() fills; the tests check each one's presence after removal.
const std::string start_menu_link = R"(C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Molvex.lnk)";
const std::string desktop_link = R"(C:\Users\user\Desktop\Molvex.lnk)";
const std::string local_data = R"(C:\Users\user\AppData\Local\Molvex)";

// What one run of the driver printed: its progress events and its last line.
struct Removal {
    // The text after the "event " prefix, such as "prepare 0.05", in the order the driver printed
    // it.
    std::vector<std::string> events;
    // The last line that did not start with "event ", so a later such line replaces an earlier
    // one.
    std::string outcome;
};

// SetUp leaves a fresh installation for every test; tests that need one per case, such as the
// LOCALAPPDATA table, call install() again.
class PerformUninstall : public testing::MachineFiles {
protected:
    void SetUp() override {
        testing::MachineFiles::SetUp();
        install();
    }

    void install() {
        // On failure, installed carries the error text, which the assertion prints; ASSERT_TRUE
        // only leaves install() itself.
        auto installed = perform_install([](std::string_view, double) {}, folder, "light", true, embedded_payload(),
                                         std::chrono::milliseconds(0));
        ASSERT_TRUE(installed) << installed.error();
        // The removal runs inside the installed uninstaller, so that its folder is the Molvex folder.
        std::filesystem::copy_file(UNINSTALL_DRIVER, host(uninstaller),
                                   std::filesystem::copy_options::overwrite_existing);
        // The credential and state.json give the removal more to clear, so the tests can see
        // whether the credential and the local data folder go.
        store_credential(credential_target);
        write_file(local_data + R"(\state.json)", {'{', '}'});
    }

    // Replaces Molvex.exe with a program that undoes nothing and answers the given shell code.
    void molvex_that(std::string_view shell_body) {
        // The executable becomes a shell script, so the undo step gets this body's exit status or
        // delay. For example, "exit 2" reaches the outcome as "2 tweaks could not be undone".
        std::string script = "#!/bin/sh\n" + std::string(shell_body) + "\n";
        write_file(product, std::vector<std::uint8_t>(script.begin(), script.end()));
        // Mode 0755 makes the script runnable in place of the executable.
        std::filesystem::permissions(host(product), std::filesystem::perms(0755));
    }

    // Runs the installed uninstaller with args and an optional working directory, and waits for it
    // to end. A run that could not be made is recorded as a test failure and gives an empty
    // Removal.
    Removal remove(std::vector<std::string> args, std::optional<std::string> working_dir = {}) {
        platform::Command command;
        command.program = uninstaller;
        command.args = std::move(args);
        command.working_dir = std::move(working_dir);
        auto ran = platform::run_to_completion(command);
        EXPECT_TRUE(ran);
        Removal removal;
        std::istringstream lines(ran ? ran->standard_output : "");
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("event ")) {
                // Six characters are dropped, the length of "event ", so "event done 1" becomes
                // "done 1".
                removal.events.push_back(line.substr(6));
            } else {
                removal.outcome = line;
            }
        }
        return removal;
    }

    // A key counts as present when it can be opened.
    bool key_exists(RegistryRoot root, std::string_view subkey) {
        return platform::RegistryKey::open(root, subkey).has_value();
    }

    // Checks that each thing the install created is still in place; it is used after an undo
    // fails.
    void expect_nothing_removed() {
        EXPECT_TRUE(file_exists(product));
        EXPECT_TRUE(file_exists(start_menu_link));
        EXPECT_TRUE(file_exists(desktop_link));
        EXPECT_TRUE(key_exists(RegistryRoot::local_machine, uninstall_key));
        EXPECT_TRUE(key_exists(RegistryRoot::current_user, settings_key));
        EXPECT_TRUE(has_credential(credential_target));
    }
};

// With --revert the undo runs before the files step, which adds "revert 0.15" to the events and
// deletes the local data. The uninstaller survives because removing the running program is left to
// the delayed delete covered by the SelfDelete tests.
TEST_F(PerformUninstall, RemovalAfterUndoDeletesEverythingAndTheLocalData) {
    const Removal removal = remove({"--revert"});
    EXPECT_EQ(removal.outcome, "ok reverted=1 failures=0");
    // Each event pairs a step with the progress value printed for it, rising to 1 at done.
    EXPECT_EQ(removal.events, (std::vector<std::string>{"prepare 0.05", "revert 0.15", "files 0.6", "done 1"}));
    EXPECT_FALSE(file_exists(product));
    EXPECT_FALSE(file_exists(start_menu_link));
    EXPECT_FALSE(file_exists(desktop_link));
    EXPECT_FALSE(key_exists(RegistryRoot::local_machine, uninstall_key));
    EXPECT_FALSE(key_exists(RegistryRoot::current_user, settings_key));
    EXPECT_FALSE(has_credential(credential_target));
    EXPECT_FALSE(file_exists(local_data));
    EXPECT_TRUE(file_exists(uninstaller));
}

// Read-only marks on the executable, a file and a folder inside the local data, and both links
// must not stop the removal.
TEST_F(PerformUninstall, ReadOnlyFilesAndLinksAreRemovedAsWell) {
    const std::string pack = local_data + R"(\store\objects\pack\pack-1.pack)";
    write_file(pack, {1});
    for (const auto& path : {product, pack, local_data + R"(\store\objects\pack)", start_menu_link, desktop_link}) {
        make_read_only(path);
    }
    const Removal removal = remove({"--revert"});
    EXPECT_EQ(removal.outcome, "ok reverted=1 failures=0");
    EXPECT_FALSE(file_exists(product));
    EXPECT_FALSE(file_exists(start_menu_link));
    EXPECT_FALSE(file_exists(desktop_link));
    EXPECT_FALSE(file_exists(local_data));
}

// Without --revert no undo runs and no revert event appears; the credential still goes but the
// local data folder stays.
TEST_F(PerformUninstall, RemovalWithoutUndoKeepsTheLocalData) {
    const Removal removal = remove({});
    EXPECT_EQ(removal.outcome, "ok reverted=0 failures=0");
    EXPECT_EQ(removal.events, (std::vector<std::string>{"prepare 0.05", "files 0.6", "done 1"}));
    EXPECT_FALSE(file_exists(product));
    EXPECT_FALSE(has_credential(credential_target));
    EXPECT_TRUE(file_exists(local_data));
}

// With the executable gone there is nothing to undo with, so reverted stays 0, the revert event is
// skipped and the local data is kept.
TEST_F(PerformUninstall, UndoAskedButMolvexMissingSkipsTheUndo) {
    remove_tree(product);
    const Removal removal = remove({"--revert"});
    EXPECT_EQ(removal.outcome, "ok reverted=0 failures=0");
    EXPECT_EQ(removal.events, (std::vector<std::string>{"prepare 0.05", "files 0.6", "done 1"}));
    EXPECT_TRUE(file_exists(local_data));
}

TEST_F(PerformUninstall, TheLocalDataGoesOnlyWhenLocalAppDataIsAFullPath) {
    // Started from the profile, a relative value would name C:\Users\user\AppData\Molvex.
    const std::string beside = R"(C:\Users\user\AppData\Molvex\keep.txt)";
    const struct {
        std::optional<std::string> value;
        bool deleted;
    } cases[] = {
        {std::nullopt, false},
        {"", false},
        {"AppData", false},
        {R"(\Users\user\AppData\Local)", false},
        {"C:AppData", false},
        {R"(C:\Users\user\AppData\Local)", true},
        {R"(C:/Users/user/AppData/Local/)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        // Reinstalls each round because the previous case removed the executable and possibly the
        // data.
        install();
        write_file(local_data + R"(\state.json)", {'{', '}'});
        write_file(beside, {'k'});
        if (c.value) {
            set_environment("LOCALAPPDATA", *c.value);
        } else {
            unset_environment("LOCALAPPDATA");
        }
        EXPECT_EQ(remove({"--revert"}, R"(C:\Users\user)").outcome, "ok reverted=1 failures=0");
        EXPECT_EQ(file_exists(local_data), !c.deleted);
        EXPECT_TRUE(file_exists(beside));
        EXPECT_FALSE(file_exists(product));
    }
}

// A failed or stalled undo must stop the run before anything is removed, with the events ending
// after revert. The script's exit code becomes the count in the message, singular for 1. A script
// that outlasts the 300 ms given by --undo-limit-ms gives the timeout message instead.
TEST_F(PerformUninstall, FailedUndoRemovesNothing) {
    const struct {
        const char* molvex;
        const char* outcome;
    } cases[] = {
        {"exit 1", "error 1 tweak could not be undone, so Molvex was left installed. Open Molvex, go to Safety and use "
                   "Undo everything to see why."},
        {"exit 2", "error 2 tweaks could not be undone, so Molvex was left installed. Open Molvex, go to Safety and "
                   "use Undo everything to see why."},
        {"exec sleep 60", "error Undoing tweaks took too long. Open Molvex and use Safety > Undo everything, then run "
                          "the uninstaller again."},
    };
    for (const auto& c : cases) {
        molvex_that(c.molvex);
        const Removal removal = remove({"--revert", "--undo-limit-ms=300"});
        EXPECT_EQ(removal.outcome, c.outcome);
        EXPECT_EQ(removal.events, (std::vector<std::string>{"prepare 0.05", "revert 0.15"}));
        expect_nothing_removed();
    }
}

// The exit code comes in unsigned; 4294967295 is 2^32 - 1, which read as a signed 32-bit value is
// -1, so the text says "-1 tweaks".
TEST(UndoFailureText, ExitCodeReadAsSigned32Bits) {
    EXPECT_TRUE(undo_failure_text(1).starts_with("1 tweak could not be undone,"));
    EXPECT_TRUE(undo_failure_text(2).starts_with("2 tweaks could not be undone,"));
    EXPECT_TRUE(undo_failure_text(4294967295u).starts_with("-1 tweaks could not be undone,"));
}

TEST_F(PerformUninstall, LockedMolvexStopsAfterLinksKeysAndCredential) {
    // A running image cannot be deleted, as on Windows; the wait for it to stop finds it
    // still there because taskkill here does nothing.
    replace_tool_with_no_op("taskkill.exe");
    // The running copy keeps the executable's image in use, so its delete fails.
    start_molvex(product);
    const Removal removal = remove({});
    // Links, the uninstall entry and the credential are already gone when the delete fails, so
    // those steps come before it. The error text ends with the OS error code.
    EXPECT_TRUE(removal.outcome.starts_with("error Could not remove Molvex.exe: ")) << removal.outcome;
    EXPECT_TRUE(removal.outcome.ends_with(" (os error 5)")) << removal.outcome;
    EXPECT_FALSE(file_exists(start_menu_link));
    EXPECT_FALSE(key_exists(RegistryRoot::local_machine, uninstall_key));
    EXPECT_FALSE(has_credential(credential_target));
    EXPECT_TRUE(file_exists(product));
}

// The delayed delete's pause is held until the uninstaller has ended, so that what it deletes
// does not depend on how soon that happens.
class SelfDelete : public PerformUninstall {
protected:
    void SetUp() override {
        PerformUninstall::SetUp();
        // Holding before each test means a delete started by the uninstaller waits until
        // delete_ends() releases it.
        hold_cmd_pause();
    }

    // Lets the held delete go on and waits for it to end; false when it still runs at the limit.
    bool delete_ends() {
        release_cmd_pause();
        return testing::eventually([&] { return !cmd_runs(); });
    }
};

// Every file and folder on the machine's drives, by host path.
std::set<std::string> machine_listing(const std::string& root) {
    std::set<std::string> listing;
    // Only root/drives is walked, so the registry tree under root is not listed.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root + "/drives")) {
        listing.insert(entry.path().string());
    }
    return listing;
}

// What differs between two listings: "-" for an entry that went, "+" for one that came.
std::string changes(const std::set<std::string>& expected, const std::set<std::string>& found) {
    // Deletions are listed first, then additions; for example expected {a,b} and found {b,c} give
    // "- a\n+ c\n", and equal sets give "".
    std::string text;
    for (const auto& entry : expected) {
        if (!found.contains(entry)) text += "- " + entry + "\n";
    }
    for (const auto& entry : found) {
        if (!expected.contains(entry)) text += "+ " + entry + "\n";
    }
    return text;
}

// Folder names with &, %NAME% for set variables, a lone % and a variable whose value holds a quote
// and an rmdir must all reach the delete literally. After each run, the listing must equal the one
// before minus exactly the executable, the uninstaller, its folder and both links. The decoy
// uninstallers and C:\Victim must therefore survive.
TEST_F(SelfDelete, OnlyTheUninstallerAndItsEmptyFolderGoWhateverTheFolderIsCalled) {
    // Another program's uninstaller in a folder whose name a variable expands to.
    write_file(R"(C:\Apps\user\uninstall.exe)", {'u'});
    write_file(R"(C:\Apps\Windows_NT\uninstall.exe)", {'w'});
    ASSERT_TRUE(platform::create_directories(R"(C:\Victim)"));
    set_environment("EVIL", R"(x" & rmdir "C:\Victim)");
    const char* const folders[] = {
        R"(C:\Program Files\Molvex & Co)",
        R"(C:\Apps\%USERNAME%)",
        R"(C:\Apps\%OS%)",
        R"(C:\Apps\100% Molvex)",
        R"(C:\Apps\%EVIL%)",
    };
    // Each folder is a new install; the previous one's folder has already been deleted by then.
    for (const std::string dir : folders) {
        SCOPED_TRACE(dir);
        auto installed = perform_install([](std::string_view, double) {}, dir, "light", true, embedded_payload(),
                                         std::chrono::milliseconds(0));
        ASSERT_TRUE(installed) << installed.error();
        // The install must keep the folder name exactly as given.
        ASSERT_EQ(*installed, dir);
        const std::string own = dir + R"(\uninstall.exe)";
        std::filesystem::copy_file(UNINSTALL_DRIVER, host(own), std::filesystem::copy_options::overwrite_existing);

        std::set<std::string> expected = machine_listing(root());
        // Each erase must remove exactly one entry, which proves the entry existed before the run.
        for (const std::string& gone : {dir + R"(\Molvex.exe)", own, dir, start_menu_link, desktop_link}) {
            ASSERT_EQ(expected.erase(host(gone)), 1u) << gone;
        }
        platform::Command command;
        command.program = own;
        // With --exit the uninstaller starts its delayed delete as it ends, which the next checks
        // expect.
        command.args = {"--exit"};
        auto ran = platform::run_to_completion(command);
        ASSERT_TRUE(ran);
        EXPECT_TRUE(ran->standard_output.ends_with("ok reverted=0 failures=0\n")) << ran->standard_output;
        ASSERT_TRUE(cmd_runs()) << "no delete was started";
        ASSERT_TRUE(delete_ends());
        // Holds again so that the next folder's delete also waits.
        hold_cmd_pause();
        EXPECT_FALSE(file_exists(dir));
        EXPECT_EQ(changes(expected, machine_listing(root())), "");
    }
}

TEST_F(SelfDelete, SuccessfulRemovalDeletesTheUninstallerAndItsEmptyFolder) {
    EXPECT_EQ(remove({"--exit"}).outcome, "ok reverted=0 failures=0");
    ASSERT_TRUE(delete_ends());
    EXPECT_FALSE(file_exists(folder));
}

// The folder is removed with rmdir, which only removes an empty folder, so another file keeps it
// and only uninstall.exe goes.
TEST_F(SelfDelete, FolderWithOtherFilesKeepsThemAndLosesOnlyTheUninstaller) {
    write_file(folder + R"(\notes.txt)", {'x'});
    EXPECT_EQ(remove({"--exit"}).outcome, "ok reverted=0 failures=0");
    ASSERT_TRUE(delete_ends());
    EXPECT_EQ(platform::list_directory(folder).value_or(std::vector<std::string>{}),
              std::vector<std::string>{"notes.txt"});
}

// A failed undo ends in an error and starts no delete, even with --exit.
TEST_F(SelfDelete, FailedRemovalDeletesNothing) {
    molvex_that("exit 3");
    EXPECT_TRUE(remove({"--revert", "--exit"}).outcome.starts_with("error 3 tweaks"));
    // A delete started at exit would still be held in its pause.
    EXPECT_FALSE(cmd_runs());
    EXPECT_TRUE(file_exists(uninstaller));
}

// A read-only bind mount over the entry's key in a mount namespace of this test process, which
// the uninstaller inherits: the entry is there and cannot be deleted.
class UndeletableEntry : public SelfDelete {
protected:
    void SetUp() override {
        SelfDelete::SetUp();
        // Gives this test process its own mount namespace; the call can be refused without enough
        // privilege, which fails the test with errno's text.
        ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << "the bind mount needs a mount namespace: " << std::strerror(errno);
        // Making / recursively private keeps the following mounts from spreading to the namespace
        // the process came from.
        ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
        const std::string key = root() + "/registry/HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/Molvex";
        // Binding the key's folder onto itself creates the mount that the next call remounts
        // read-only. mounted_ is set only after this succeeds, so TearDown detaches only a mount
        // that exists.
        ASSERT_EQ(::mount(key.c_str(), key.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
        mounted_ = key;
        ASSERT_EQ(::mount(nullptr, key.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0)
            << std::strerror(errno);
    }
    void TearDown() override {
        // MNT_DETACH unmounts lazily, even while the mount is still in use.
        if (!mounted_.empty()) ::umount2(mounted_.c_str(), MNT_DETACH);
        SelfDelete::TearDown();
    }

private:
    std::string mounted_;
};

// The removal carries on past the entry it cannot delete and still reports ok. Because the entry
// still names the uninstaller, no delete starts and uninstall.exe stays.
TEST_F(UndeletableEntry, TheRemovalGoesOnAndTheUninstallerItNamesStays) {
    const Removal removal = remove({"--exit"});
    EXPECT_EQ(removal.outcome, "ok reverted=0 failures=0");
    EXPECT_EQ(removal.events, (std::vector<std::string>{"prepare 0.05", "files 0.6", "done 1"}));
    EXPECT_FALSE(file_exists(product));
    EXPECT_FALSE(file_exists(start_menu_link));
    EXPECT_FALSE(key_exists(RegistryRoot::current_user, settings_key));
    EXPECT_FALSE(has_credential(credential_target));
    EXPECT_TRUE(key_exists(RegistryRoot::local_machine, uninstall_key));
    EXPECT_FALSE(cmd_runs()) << "a delete was started for the uninstaller that the entry names";
    EXPECT_TRUE(file_exists(uninstaller));
}

// Only a name made of "uninstall-", 16 hex digits and ".old" is taken as an earlier parting file.
// Shorter, non-hex and extra-suffixed names stay, and a parting file that is still running stays
// too.
TEST_F(SelfDelete, PartingFilesOfEarlierUninstallersGoWithTheNextRemoval) {
    const std::string earlier = folder + R"(\uninstall-0123456789ABCDEF.old)";
    const std::string held = folder + R"(\uninstall-fedcba9876543210.old)";
    const std::string look_alikes[] = {folder + R"(\uninstall-0123.old)", folder + R"(\uninstall-0123456789abcdeg.old)",
                                       folder + R"(\uninstall-0123456789abcdef.old.txt)"};
    write_file(earlier, {'e'});
    for (const auto& name : look_alikes) write_file(name, {'l'});
    // Another uninstaller still running from its parting file.
    start_molvex(held);

    EXPECT_EQ(remove({}).outcome, "ok reverted=0 failures=0");
    EXPECT_FALSE(file_exists(earlier));
    EXPECT_TRUE(file_exists(held));
    for (const auto& name : look_alikes) EXPECT_TRUE(file_exists(name)) << name;
}

using SelfDeleteCommand = testing::MachineFiles;

// The paths reach cmd.exe only through two environment variables, so their & and % are never
// parsed as command text. /v:off turns off delayed expansion, and rmdir without /s removes the
// folder only when it is empty.
TEST_F(SelfDeleteCommand, PathsTravelInTheEnvironmentAndTheCommandLineOnlyNamesThem) {
    const platform::Command command =
        self_delete_command(R"(C:\Apps\%OS% & Co\uninstall.exe)", R"(C:\Apps\%OS% & Co)");
    EXPECT_EQ(platform::command_line(command),
              R"("C:\Windows\System32\cmd.exe" /d /v:off /c ping 127.0.0.1 -n 3 > nul & del /f /q "%MOLVEX_SELF_DELETE_FILE%*" & rmdir "%MOLVEX_SELF_DELETE_FOLDER%")");
    // OS stands for itself, for a cmd.exe that would expand the expanded path again.
    EXPECT_EQ(command.environment, (std::vector<std::pair<std::string, std::optional<std::string>>>{
                                       {"MOLVEX_SELF_DELETE_FILE", R"(C:\Apps\%OS% & Co\uninstall.exe)"},
                                       {"MOLVEX_SELF_DELETE_FOLDER", R"(C:\Apps\%OS% & Co)"},
                                       {"OS", "%OS%"}}));
    EXPECT_EQ(self_delete_command(R"(C:\A%B%C%D\%%\uninstall.exe)", R"(C:\A%B%C%D\%%)").environment.size(), 2u + 3u)
        << "B, C and D\\ could each be read as a name";
    EXPECT_EQ(command.working_dir, "C:\\Windows");
    EXPECT_EQ(command.creation_flags, 0x08000008u);
}

}  // namespace
}  // namespace molvex::setup
