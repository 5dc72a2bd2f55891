// Where an installation really goes on Wine's own files: names that reach the Windows folder by
// another way than its text, and an uninstaller that a full disk cannot take away.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/registry.h"
#include "installed_product.h"
#include "file_writes.h"
#include "scratch.h"
#include "setup/install_worker.h"
#include "setup/shortcut.h"
#include "setup/uninstall_registration.h"
#include "win32_calls.h"

namespace molvex::setup {
namespace {

using platform::RegistryRoot;

const std::string windows_message = "Molvex can't be installed inside the Windows folder.";

std::expected<std::string, std::string> install(std::string_view dir) {
    return perform_install([](std::string_view, double) {}, dir, "dark", false, embedded_payload(),
                           std::chrono::milliseconds(0));
}

class WineLocation : public testing::ProductScratch {
protected:
    // A variable that scripts/windows-test.sh sets for these tests.
    static std::string from_script(std::string_view name) {
        const platform::EnvVar variable = platform::env_var(name);
        EXPECT_TRUE(variable.is_set()) << "scripts/windows-test.sh sets " << name;
        return variable.value;
    }
};

TEST_F(WineLocation, OtherNamesOfTheWindowsFolderAreRefused) {
    // Host paths as Windows paths write them, and host links that Wine shows as plain folders
    // (Win and Molvex lead to C:\windows, Old to C:\windows.old), made by the script.
    std::string prefix = from_script("WINEPREFIX");
    std::replace(prefix.begin(), prefix.end(), '/', '\\');
    const std::string links = from_script("MOLVEX_HOST_LINKS");
    ASSERT_TRUE(platform::create_directories("C:\\windows.old"));

    const struct {
        std::string dir;
        bool refused;
    } cases[] = {
        {"\\\\?\\unix" + prefix + "\\drive_c\\windows\\Molvex", true},
        {"Z:" + prefix + "\\drive_c\\windows\\Molvex", true},
        {"\\\\?\\unix" + prefix + "\\drive_c\\windows\\system32\\Molvex", true},
        {links + "\\Win\\Molvex", true},
        {links + "\\Win\\New\\Deeper\\Molvex", true},
        {links + "\\Molvex", true},
        {"\\\\?\\unix" + prefix + "\\drive_c\\" + links.substr(3) + "\\Win\\Molvex", true},
        {links + "\\Old\\Molvex", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        const auto answer = install(c.dir);
        if (c.refused) {
            EXPECT_EQ(answer, std::unexpected(windows_message));
        } else {
            EXPECT_TRUE(answer) << answer.error();
        }
        EXPECT_FALSE(platform::file_attributes("C:\\windows\\Molvex"));
        EXPECT_FALSE(platform::file_attributes("C:\\windows\\Molvex.exe"));
        EXPECT_FALSE(platform::file_attributes("C:\\windows\\system32\\Molvex"));
    }
    EXPECT_TRUE(platform::file_attributes("C:\\windows.old\\Molvex\\Molvex.exe"));
    ASSERT_TRUE(platform::delete_tree("C:\\windows.old"));
}

TEST_F(WineLocation, ACopyThatIsNotTheSizeOfItsSourceFails) {
    // Wine reports the host's process files as empty and yields their text when read.
    auto copy = platform::copy_to_new_file("Z:\\proc\\self\\status", path("status.copy"), platform::share::read);
    ASSERT_FALSE(copy);
    EXPECT_EQ(copy.error(), platform::OsError{platform::win32::ERROR_HANDLE_EOF});
}

// scripts/windows-test.sh maps a small volume of its own as a drive and names it here.
TEST_F(WineLocation, AFullDiskDuringTheUninstallerCopyLeavesTheOldUninstallerWhole) {
    const std::string drive = from_script("MOLVEX_SMALL_DRIVE");
    ASSERT_FALSE(drive.empty());
    const std::string folder = drive + "\\Molvex";
    const std::uint64_t own = platform::file_attributes(*platform::current_exe_path())->size;
    auto first = install(folder);
    ASSERT_TRUE(first) << first.error();
    ASSERT_EQ(platform::file_attributes(folder + "\\uninstall.exe")->size, own);

    // Room for the new Molvex.exe beside the old one, and for half of the new uninstaller.
    const std::uint64_t exe = platform::file_attributes(folder + "\\Molvex.exe")->size;
    ASSERT_GT(own, 2 * exe);
    const std::string filler = drive + "\\filler.bin";
    {
        auto fill = platform::create_for_writing(filler, platform::share::none);
        ASSERT_TRUE(fill);
        const std::vector<std::byte> block(1 << 16, std::byte{'f'});
        std::uint64_t to_write = *testing::free_disk_bytes(drive + "\\") - (exe + (own - exe) / 2);
        while (to_write > 0) {
            const auto count = std::min<std::uint64_t>(to_write, block.size());
            ASSERT_TRUE(fill->write(std::span(block).first(count)));
            to_write -= count;
        }
        ASSERT_TRUE(fill->close());
    }

    EXPECT_EQ(install(folder),
              std::unexpected("Could not create the uninstaller: " + platform::error_text({platform::win32::ERROR_DISK_FULL})));
    EXPECT_EQ(platform::file_attributes(folder + "\\uninstall.exe")->size, own) << "the registration still names it";

    ASSERT_TRUE(platform::delete_file(filler));
    auto again = install(folder);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(platform::file_attributes(folder + "\\uninstall.exe")->size, own);
    EXPECT_FALSE(platform::file_attributes(folder + "\\uninstall.exe.new"));
    ASSERT_TRUE(platform::delete_tree(folder));
}

TEST_F(WineLocation, AFullDiskDuringALinksWriteLeavesTheOldLink) {
    const std::string drive = from_script("MOLVEX_SMALL_DRIVE");
    ASSERT_FALSE(drive.empty());
    const std::string links = drive + "\\Links";
    const std::string link = links + "\\Molvex.lnk";
    const std::string target = *platform::current_exe_path();
    ASSERT_TRUE(create_shortcut(target, path(""), link));
    const std::uint64_t old_size = platform::file_attributes(link)->size;
    // A target deep enough that its link needs more room than the old link gives back.
    std::string deep = drive + "\\Deep";
    while (deep.size() < 1500) deep += "\\a folder name that makes the link longer";
    ASSERT_TRUE(platform::create_directories(deep));
    ASSERT_TRUE(testing::copy_new(target, deep + "\\Molvex.exe"));

    const std::string filler = drive + "\\filler.bin";
    {
        auto fill = platform::create_for_writing(filler, platform::share::none);
        ASSERT_TRUE(fill);
        const std::vector<std::byte> block(1 << 16, std::byte{'f'});
        while (fill->write(block)) {
        }
        ASSERT_TRUE(fill->close());
    }
    EXPECT_EQ(create_shortcut(deep + "\\Molvex.exe", deep, link),
              std::unexpected("Could not create shortcut " + link + ": io:" +
                              platform::error_text({platform::win32::ERROR_DISK_FULL})));
    EXPECT_EQ(platform::file_attributes(link)->size, old_size) << "the old link stays whole";
    EXPECT_FALSE(platform::file_attributes(link + ".new"));

    ASSERT_TRUE(platform::delete_file(filler));
    ASSERT_TRUE(platform::delete_tree(links));
    ASSERT_TRUE(platform::delete_tree(drive + "\\Deep"));
}

}  // namespace
}  // namespace molvex::setup
