/*
 * Checks shortcut_paths and create_shortcut on the test machine's files. The Start menu link
 * follows an absolute ProgramData and falls back to C:\ProgramData when the variable is unset or
 * relative; the desktop link follows the user's profile and is absent when the Desktop folder is
 * missing. create_shortcut must write exactly shell_link_bytes for the target, using the target's
 * size on disk and its on-disk file name. It creates the link's folder and replaces an older link
 * without damaging it when a write fails, and its error texts are checked as well.
 */
#include "setup/shortcut.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "machine_files.h"
#include "platform/error.h"
#include "platform/files.h"
#include "setup/shell_link.h"

namespace molvex::setup {
namespace {

constexpr std::string_view folder = "C:\\Program Files\\Molvex";
constexpr std::string_view target = "C:\\Program Files\\Molvex\\Molvex.exe";
constexpr std::string_view programs = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
constexpr std::string_view start_link = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Molvex.lnk";

using ShortcutPathsTest = testing::MachineFiles;

TEST_F(ShortcutPathsTest, StartMenuFollowsProgramDataAndDesktopFollowsTheProfile) {
    ShortcutPaths paths = shortcut_paths();
    EXPECT_EQ(paths.start_menu, start_link);
    EXPECT_EQ(paths.desktop, "C:\\Users\\user\\Desktop\\Molvex.lnk");

    // The trailing backslash yields no doubled separator in the path.
    set_environment("ProgramData", "D:\\Data\\");
    EXPECT_EQ(shortcut_paths().start_menu, "D:\\Data\\Microsoft\\Windows\\Start Menu\\Programs\\Molvex.lnk");
    unset_environment("ProgramData");
    EXPECT_EQ(shortcut_paths().start_menu, start_link);
    set_environment("ProgramData", "Data");
    EXPECT_EQ(shortcut_paths().start_menu, start_link) << "a relative folder counts as none";
}

TEST_F(ShortcutPathsTest, NoDesktopFolderMeansNoDesktopLink) {
    remove_tree("C:\\Users\\user\\Desktop");
    EXPECT_EQ(shortcut_paths().desktop, std::nullopt);
}

class CreateShortcut : public testing::MachineFiles {
protected:
    void SetUp() override {
        testing::MachineFiles::SetUp();
        // 4321 bytes, the target size expected in the link bytes below.
        write_file(target, std::vector<std::uint8_t>(4321, 0x90));
    }
};

TEST_F(CreateShortcut, WritesTheLinkReplacingAnOlderOneAndMakingItsFolder) {
    remove_tree(programs);
    ASSERT_TRUE(create_shortcut(target, folder, start_link));
    const auto expected = shell_link_bytes({std::string(target), std::string(folder), "Molvex.exe", 4321});
    EXPECT_EQ(read_bytes(start_link), expected);

    // A longer junk file shows that the new link replaces the whole file rather than overwriting
    // its start.
    write_file(start_link, std::vector<std::uint8_t>(2 * expected.size(), 0xFF));
    ASSERT_TRUE(create_shortcut(target, folder, start_link));
    EXPECT_EQ(read_bytes(start_link), expected);
}

// Writes fail past a size, as on a disk that fills while the file is written: the host's limit of
// a file's size, with its signal ignored so that the write fails instead.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored first, so a write past the limit returns an error instead of ending the
    // process. The destructor restores the limit before the handler for the same reason.
    explicit FileSizeLimit(rlim_t bytes) : old_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*old_handler_)(int);
};

TEST_F(CreateShortcut, AWriteThatFailsHalfWayLeavesTheOldLinkWhole) {
    ASSERT_TRUE(create_shortcut(target, folder, start_link));
    const auto old = read_bytes(start_link);
    std::expected<void, std::string> result;
    {
        // Half the old link's size makes the new write fail partway. The old link must stay byte
        // for byte, and no temporary file may remain.
        const FileSizeLimit limit(old.size() / 2);
        result = create_shortcut(target, folder, start_link);
    }
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("Could not create shortcut " + std::string(start_link) + ": io:")) << result.error();
    EXPECT_EQ(read_bytes(start_link), old);
    EXPECT_FALSE(file_exists(std::string(start_link) + std::string(temporary_link_suffix)));
}

TEST_F(CreateShortcut, TheRelativePathTakesTheFileNameAsItIsOnDisk) {
    // The target is given in upper case, yet the relative name in the link is the name stored on
    // disk.
    ASSERT_TRUE(create_shortcut("C:\\PROGRAM FILES\\MOLVEX\\MOLVEX.EXE", folder, start_link));
    EXPECT_EQ(read_bytes(start_link),
              shell_link_bytes({"C:\\PROGRAM FILES\\MOLVEX\\MOLVEX.EXE", std::string(folder), "Molvex.exe", 4321}));
}

TEST_F(CreateShortcut, AMissingTargetWritesNoLinkButItsFolderIsMade) {
    remove_tree(programs);
    // The target is read before any link is written, so its error carries no link path, while the
    // Programs folder has already been made.
    auto result = create_shortcut("C:\\Program Files\\Molvex\\Missing.exe", folder, start_link);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Could not create shortcut: io:The system cannot find the file specified. (os error 2)");
    EXPECT_FALSE(file_exists(start_link));
    EXPECT_TRUE(file_exists(programs));
}

TEST_F(CreateShortcut, ALinkThatCannotBeCreatedNamesItsPath) {
    // A file at the place of a folder makes the link's parent path unreachable, which gives
    // ERROR_PATH_NOT_FOUND.
    write_file("C:\\Users\\user\\Desktop\\Blocked", std::vector<std::uint8_t>{'x'});
    const std::string link = "C:\\Users\\user\\Desktop\\Blocked\\Molvex.lnk";
    auto result = create_shortcut(target, folder, link);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Could not create shortcut " + link + ": io:" +
                                  platform::error_text({platform::win32::ERROR_PATH_NOT_FOUND}));
}

}  // namespace
}  // namespace molvex::setup
