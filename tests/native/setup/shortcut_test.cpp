#include "setup/shortcut.h"

#include <gtest/gtest.h>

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
        write_file(target, std::vector<std::uint8_t>(4321, 0x90));
    }
};

TEST_F(CreateShortcut, WritesTheLinkReplacingAnOlderOneAndMakingItsFolder) {
    remove_tree(programs);
    ASSERT_TRUE(create_shortcut(target, folder, start_link));
    const auto expected = shell_link_bytes({std::string(target), std::string(folder), "Molvex.exe", 4321});
    EXPECT_EQ(read_bytes(start_link), expected);

    write_file(start_link, std::vector<std::uint8_t>(2 * expected.size(), 0xFF));
    ASSERT_TRUE(create_shortcut(target, folder, start_link));
    EXPECT_EQ(read_bytes(start_link), expected);
}

TEST_F(CreateShortcut, TheRelativePathTakesTheFileNameAsItIsOnDisk) {
    ASSERT_TRUE(create_shortcut("C:\\PROGRAM FILES\\MOLVEX\\MOLVEX.EXE", folder, start_link));
    EXPECT_EQ(read_bytes(start_link),
              shell_link_bytes({"C:\\PROGRAM FILES\\MOLVEX\\MOLVEX.EXE", std::string(folder), "Molvex.exe", 4321}));
}

TEST_F(CreateShortcut, AMissingTargetWritesNoLinkButItsFolderIsMade) {
    remove_tree(programs);
    auto result = create_shortcut("C:\\Program Files\\Molvex\\Missing.exe", folder, start_link);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Could not create shortcut: io:The system cannot find the file specified. (os error 2)");
    EXPECT_FALSE(file_exists(start_link));
    EXPECT_TRUE(file_exists(programs));
}

TEST_F(CreateShortcut, ALinkThatCannotBeCreatedNamesItsPath) {
    write_file("C:\\Users\\user\\Desktop\\Blocked", std::vector<std::uint8_t>{'x'});
    const std::string link = "C:\\Users\\user\\Desktop\\Blocked\\Molvex.lnk";
    auto result = create_shortcut(target, folder, link);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Could not create shortcut " + link + ": io:" +
                                  platform::error_text({platform::win32::ERROR_PATH_NOT_FOUND}));
}

}  // namespace
}  // namespace molvex::setup
