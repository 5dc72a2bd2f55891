/*
 * Runs the system tools tasklist, taskkill, cmdkey and cmd. Checks their exit codes, their exact
 * output text and their effect on processes, stored credentials and files. The run helper builds a
 * Command from system::system_tool, sets the arguments and an optional raw tail, and waits for the
 * process to finish. If running fails it returns an empty CompletedProcess, so the test can go on.
 * Helpers from the MachineFiles fixture start processes, add drives, store credentials and set
 * environment variables before the tools are run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "machine_files.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/process.h"
#include "system/queries.h"

namespace molvex::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view molvex_exe = "C:\\Program Files\\Molvex\\Molvex.exe";

class System32Tools : public testing::MachineFiles {
protected:
    // The tail goes into raw_tail. The cmd tests below use it to pass their /c command line with
    // its quotes and & separators as one piece of text.
    CompletedProcess run(std::string_view tool, std::vector<std::string> args, std::optional<std::string> tail = {}) {
        Command command = system::system_tool(tool);
        command.args = std::move(args);
        command.raw_tail = std::move(tail);
        auto done = run_to_completion(command);
        EXPECT_TRUE(done) << tool << ": " << error_text(done.error());
        // The EXPECT above has already recorded any failure, so an empty result lets the calling
        // test continue.
        return done ? *done : CompletedProcess{};
    }

    std::string task_list(std::string_view image) {
        // /NH leaves out the header, so a listing starts with a blank line and then has one row
        // per matching process.
        return run("tasklist.exe", {"/FI", "IMAGENAME eq " + std::string(image), "/NH"}).standard_output;
    }
};

// The exact text, CRLF included, that tasklist prints when no process matches.
constexpr std::string_view no_tasks = "INFO: No tasks are running which match the specified criteria.\r\n";

// The image name matches in any case and on any drive. Both processes are listed, each under the
// name in the case it was started with, and the session column reads Console.
TEST_F(System32Tools, TasklistNamesEachMatchingProcessOfTheMachine) {
    EXPECT_EQ(task_list("Molvex.exe"), no_tasks);
    start_molvex(molvex_exe);
    add_drive('d');
    start_molvex("D:\\Elsewhere\\MOLVEX.EXE");

    const std::string listed = task_list("molvex.EXE");
    EXPECT_TRUE(listed.starts_with("\r\nMolvex.exe ")) << listed;
    EXPECT_NE(listed.find("\r\nMOLVEX.EXE "), std::string::npos) << listed;
    EXPECT_NE(listed.find(" Console "), std::string::npos) << listed;
    EXPECT_EQ(task_list("Other.exe"), no_tasks);
}

TEST_F(System32Tools, IsProductRunningFollowsTheTaskList) {
    EXPECT_FALSE(system::is_product_running());
    start_molvex("C:\\Apps\\MOLVEX.EXE");
    EXPECT_TRUE(system::is_product_running()) << "the tool prints the name in capitals";
    // With the tool removed, is_product_running reports false instead of raising an error.
    remove_tree("C:\\Windows\\System32\\tasklist.exe");
    EXPECT_FALSE(system::is_product_running()) << "a task list that cannot start says nothing runs";
}

TEST_F(System32Tools, TaskkillEndsEveryProcessWithThatImageName) {
    start_molvex(molvex_exe);
    start_molvex("C:\\Other\\Molvex.exe");
    start_molvex("C:\\Other\\Keep.exe");
    // /IM matches every process with that image name, in any case, and /F forces them to end. The
    // process with an unrelated image keeps running.
    const CompletedProcess killed = run("taskkill.exe", {"/IM", "MOLVEX.exe", "/F"});
    EXPECT_EQ(killed.exit_code, 0u);
    EXPECT_NE(killed.standard_output.find("SUCCESS: The process \"Molvex.exe\" with PID "), std::string::npos);
    // Processes end asynchronously, so the list is polled for at most 200 × 10 ms, about two
    // seconds.
    for (int i = 0; i < 200 && task_list("Molvex.exe") != no_tasks; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(task_list("Molvex.exe"), no_tasks);
    EXPECT_NE(task_list("Keep.exe"), no_tasks);

    // With no matching process left, taskkill exits with 128.
    EXPECT_EQ(run("taskkill.exe", {"/IM", "Molvex.exe", "/F"}).exit_code, 128u);
}

TEST_F(System32Tools, CmdkeyDeletesAStoredCredential) {
    store_credential("session.Molvex");
    store_credential("session.Other");
    // Only the named credential is removed. A second delete of it exits with 1 and prints "Element
    // not found".
    const CompletedProcess deleted = run("cmdkey.exe", {"/delete:session.Molvex"});
    EXPECT_EQ(deleted.exit_code, 0u);
    EXPECT_EQ(deleted.standard_output, "\r\nCMDKEY: Credential deleted successfully.\r\n\r\n");
    EXPECT_FALSE(has_credential("session.Molvex"));
    EXPECT_TRUE(has_credential("session.Other"));

    const CompletedProcess again = run("cmdkey.exe", {"/delete:session.Molvex"});
    EXPECT_EQ(again.exit_code, 1u);
    EXPECT_EQ(again.standard_output, "\r\nCMDKEY: Element not found.\r\n\r\n");
}

// Runs the deletion line the way cmd receives it: ping waits, del removes the uninstaller, and
// rmdir removes the folder only if it is empty. An & inside the quoted folder name is part of the
// name, not a command separator. Where another file is left behind, rmdir fails and the folder
// stays.
TEST_F(System32Tools, CmdRunsTheUninstallersDeletionLine) {
    const struct {
        std::string folder;
        bool other_file;
    } cases[] = {
        {"C:\\Program Files\\Molvex", false},
        {"C:\\Tools & Games\\Molvex", false},
        {"C:\\Kept\\Molvex", true},
    };
    for (const auto& c : cases) {
        write_file(c.folder + "\\uninstall.exe", {1});
        if (c.other_file) write_file(c.folder + "\\notes.txt", {2});
        const CompletedProcess done = run("cmd.exe", {"/d", "/c"},
                                          "ping 127.0.0.1 -n 1 > nul & del /f /q \"" + c.folder +
                                              "\\uninstall.exe\" & rmdir \"" + c.folder + "\"");
        EXPECT_FALSE(file_exists(c.folder + "\\uninstall.exe")) << c.folder;
        // Standard error is printed on failure, to show why rmdir kept or removed the folder.
        EXPECT_EQ(file_exists(c.folder), c.other_file) << c.folder << ": " << done.standard_error;
    }
}

// As Windows' del: a name that leads to a folder, through a link too, stands for the files in it;
// a pattern matches files only, links to files among them, each removed as itself.
TEST_F(System32Tools, CmdDelTakesAFolderForItsFilesAndAPatternForFilesOnly) {
    using Names = std::vector<std::string>;
    // A folder that cannot be listed appears as "(no folder)", so a vanished folder shows up in
    // the comparison.
    const auto listing = [](std::string_view folder) { return list_directory(folder).value_or(Names{"(no folder)"}); };
    const Names all{"file.old", "file.txt", "link", "sub"}, sub{"deeper", "inner.txt"}, victim{"a.txt"};
    // Expected contents after each del. A folder name, or a link to a folder, deletes only the
    // files directly in it: sub keeps deeper, and the link empties Victim but is not removed
    // itself. A pattern deletes matching files only. sub* and li* match only a folder and a link,
    // so they delete nothing. A plain file name matches in any case.
    const struct {
        const char* argument;
        Names in_folder, in_sub, in_victim;
    } cases[] = {
        {"C:\\D\\sub", all, {"deeper"}, victim},
        {"C:\\D\\link", all, sub, {}},
        {"C:\\D\\*", {"link", "sub"}, sub, victim},
        {"C:\\D\\file.ol?", {"file.txt", "link", "sub"}, sub, victim},
        {"C:\\D\\sub*", all, sub, victim},
        {"C:\\D\\li*", all, sub, victim},
        {"C:\\D\\FILE.TXT", {"file.old", "link", "sub"}, sub, victim},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        write_file("C:\\D\\file.old", {1});
        write_file("C:\\D\\file.txt", {1});
        write_file("C:\\D\\sub\\inner.txt", {1});
        write_file("C:\\D\\sub\\deeper\\kept.txt", {1});
        write_file("C:\\Victim\\a.txt", {1});
        // Remade on every pass, because the remove_tree calls below clear both folders.
        fs::create_directory_symlink(host("C:\\Victim"), host("C:\\D\\link"));

        run("cmd.exe", {"/d", "/c"}, "del /f /q \"" + std::string(c.argument) + "\"");
        EXPECT_EQ(listing("C:\\D"), c.in_folder);
        EXPECT_EQ(listing("C:\\Victim"), c.in_victim);
        EXPECT_EQ(listing("C:\\D\\sub"), c.in_sub);
        remove_tree("C:\\D");
        remove_tree("C:\\Victim");
    }
}

TEST_F(System32Tools, CmdExpandsVariablesOnceAndRefusesWhatItDoesNotKnow) {
    write_file("C:\\Users\\user\\AppData\\Local\\Molvex\\state", {1});
    set_environment("MOLVEX_INNER", "%LOCALAPPDATA%");
    // With /v:off each variable is expanded once. %MOLVEX_INNER% turns into the literal text
    // %LOCALAPPDATA%, not a real path, so the second del finds nothing and the folder stays.
    run("cmd.exe", {"/d", "/v:off", "/c"}, "del /f /q \"%LOCALAPPDATA%\\Molvex\\state\" & del \"%MOLVEX_INNER%\\Molvex\"");
    EXPECT_FALSE(file_exists("C:\\Users\\user\\AppData\\Local\\Molvex\\state"));
    EXPECT_TRUE(file_exists("C:\\Users\\user\\AppData\\Local\\Molvex"));

    // As on Windows: OS is set, an unknown name and a lone "%" stay as written.
    write_file("C:\\Apps\\Windows_NT\\a", {1});
    write_file("C:\\Apps\\%NO_SUCH%\\b", {1});
    write_file("C:\\Apps\\100%\\c", {1});
    // Each delete must reach the name left after expansion: Windows_NT for %OS%, and the names
    // exactly as written for the other two.
    run("cmd.exe", {"/d", "/c"}, "del \"C:\\Apps\\%OS%\\a\" & del \"C:\\Apps\\%NO_SUCH%\\b\" & del \"C:\\Apps\\100%\\c\"");
    EXPECT_FALSE(file_exists("C:\\Apps\\Windows_NT\\a"));
    EXPECT_FALSE(file_exists("C:\\Apps\\%NO_SUCH%\\b"));
    EXPECT_FALSE(file_exists("C:\\Apps\\100%\\c"));

    // An unknown command exits non-zero, and cmd prints its "is not recognized" message on
    // standard error.
    const CompletedProcess unknown = run("cmd.exe", {"/d", "/c"}, "format C:");
    EXPECT_NE(unknown.exit_code, 0u);
    EXPECT_TRUE(unknown.standard_error.starts_with("'format' is not recognized")) << unknown.standard_error;
}

// start_detached does not wait, so the test polls for the folder's removal for at most 500 × 10
// ms, about five seconds. The working folder is the Windows folder, so the process does not sit in
// the folder it removes.
TEST_F(System32Tools, ADetachedCmdDeletesAfterTheSetupProgramHasGone) {
    write_file("C:\\Program Files\\Molvex\\uninstall.exe", {1});
    Command command = system::system_tool("cmd.exe");
    command.args = {"/d", "/c"};
    command.raw_tail =
        "ping 127.0.0.1 -n 1 > nul & del /f /q \"C:\\Program Files\\Molvex\\uninstall.exe\" & rmdir \"C:\\Program Files\\Molvex\"";
    command.working_dir = system::windows_dir();
    command.creation_flags = creation_flags::CREATE_NO_WINDOW | creation_flags::DETACHED_PROCESS;
    ASSERT_TRUE(start_detached(command));
    for (int i = 0; i < 500 && file_exists("C:\\Program Files\\Molvex"); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(file_exists("C:\\Program Files\\Molvex"));
}

}  // namespace
}  // namespace molvex::platform
