// A rename that never replaces: what it refuses, what it moves, and a running executable.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "deadline.h"
#include "machine_files.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/process.h"

namespace molvex::platform {
namespace {

namespace fs = std::filesystem;

class RenameToNewName : public testing::MachineFiles {
protected:
    static constexpr std::string_view from = "C:\\Data\\from.bin";
    static constexpr std::string_view to = "C:\\Data\\to.bin";

    // Turns a Status into its Win32 code, with 0 for success, so that failures compare with
    // EXPECT_EQ and print as numbers.
    static std::uint32_t code_of(const Status& status) { return status ? 0 : status.error().code; }
};

// Whatever kind of entry already holds the new name, the rename fails with ERROR_ALREADY_EXISTS.
// The source keeps its bytes and the entry in the way is left alone.
TEST_F(RenameToNewName, AnythingAlreadyAtTheNewNameStopsItAndBothStay) {
    const struct {
        const char* name;
        std::function<void()> plant;
    } targets[] = {
        {"a file", [&] { write_file(to, {7}); }},
        {"a folder", [&] { fs::create_directories(host(to)); }},
        {"a link to nowhere", [&] { fs::create_symlink(host("C:\\Data\\nothing"), host(to)); }},
    };
    for (const auto& target : targets) {
        SCOPED_TRACE(target.name);
        write_file(from, {1, 2});
        target.plant();
        EXPECT_EQ(code_of(rename_to_new_name(from, to)), win32::ERROR_ALREADY_EXISTS);
        EXPECT_EQ(read_file(from), (std::vector<std::uint8_t>{1, 2}));
        // The is_symlink check is needed because exists follows the link, and for a link to
        // nowhere it reports false.
        EXPECT_TRUE(fs::is_symlink(host(to)) || fs::exists(host(to)));
        // Clears the planted entry before the next case, so that each case meets only its own kind
        // of entry.
        remove_tree(to);
    }
}

TEST_F(RenameToNewName, MovesTheEntryItselfOrSaysWhatIsMissing) {
    write_file(from, {1, 2});
    ASSERT_TRUE(rename_to_new_name(from, to));
    EXPECT_FALSE(file_exists(from));
    EXPECT_EQ(read_file(to), (std::vector<std::uint8_t>{1, 2}));

    // A link moves as itself; what it names stays where it is.
    write_file("C:\\Outside\\target.txt", {9});
    // Turns from into a symlink to a file outside C:\Data.
    fs::create_symlink(host("C:\\Outside\\target.txt"), host(from));
    // The rename moves the link itself and does not follow it.
    ASSERT_TRUE(rename_to_new_name(from, "C:\\Data\\moved-link"));
    EXPECT_TRUE(fs::is_symlink(host("C:\\Data\\moved-link")));
    EXPECT_EQ(read_file("C:\\Outside\\target.txt"), std::vector<std::uint8_t>{9});

    // A missing source gives ERROR_FILE_NOT_FOUND. A missing destination folder gives
    // ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(code_of(rename_to_new_name("C:\\Data\\missing", "C:\\Data\\new")), win32::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(code_of(rename_to_new_name(to, "C:\\Missing\\new")), win32::ERROR_PATH_NOT_FOUND);
}

TEST_F(RenameToNewName, AFileHeldWithoutDeleteSharingStaysPut) {
    ASSERT_TRUE(create_directories("C:\\Data"));
    // This open shares read and write but not delete, so the rename fails with
    // ERROR_SHARING_VIOLATION.
    auto held = create_for_writing(from, share::read | share::write);
    ASSERT_TRUE(held);
    EXPECT_EQ(code_of(rename_to_new_name(from, to)), win32::ERROR_SHARING_VIOLATION);
    ASSERT_TRUE(held->close());
    // With share::remove added, the same rename succeeds while the file is still open.
    auto shared = create_for_writing(from, share::read | share::remove);
    ASSERT_TRUE(shared);
    EXPECT_TRUE(rename_to_new_name(from, to));
}

TEST_F(RenameToNewName, ARunningExecutableMovesButCannotBeDeletedUntilItEnds) {
    const std::string exe = "C:\\Program Files\\Molvex\\uninstall.exe";
    const std::string parting = "C:\\Program Files\\Molvex\\uninstall-parting.old";
    fs::create_directories(host("C:\\Program Files\\Molvex"));
    // Copies a host executable to a Windows path, so that the process is started from that name.
    fs::copy_file("/bin/sleep", host(exe));
    auto running = start_process({exe, {"infinity"}, std::nullopt, std::nullopt, 0, {}});
    ASSERT_TRUE(running);

    // The image of a running process can be renamed. Deleting it fails with ERROR_ACCESS_DENIED
    // until the process has ended.
    ASSERT_TRUE(rename_to_new_name(exe, parting));
    EXPECT_FALSE(file_exists(exe));
    EXPECT_EQ(code_of(delete_file(parting)), win32::ERROR_ACCESS_DENIED);

    ASSERT_TRUE(running->terminate(1));
    // Waits until the exit has been seen before the delete is tried again.
    ASSERT_TRUE(testing::exit_code_within(*running));
    EXPECT_TRUE(delete_file(parting));
}

}  // namespace
}  // namespace molvex::platform
