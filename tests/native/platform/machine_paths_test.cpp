/*
 * Tests how host_path maps Windows names into the machine folder on the host, how windows_path
 * maps host paths back, where the machine root comes from, and how same_name compares names. The
 * fixture adds drive D and creates a share and C:\Temp, so results can end on entries whose case
 * on disk differs from the request. Failed mappings report Win32 codes and leave the host folder
 * unchanged.
 */
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "file_writes.h"
#include "machine_files.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/standin/machine.h"

namespace molvex::platform::standin {
namespace {

namespace fs = std::filesystem;

class MachinePaths : public testing::MachineFiles {
protected:
    void SetUp() override {
        testing::MachineFiles::SetUp();
        add_drive('d');
        fs::create_directories(root() + "/unc/Server/Share/Folder");
        fs::create_directories(root() + "/drives/c/Temp");
    }
};

TEST_F(MachinePaths, WindowsNamesMapIntoTheMachine) {
    const struct {
        std::string_view windows;
        std::string host;  // below the root, or absolute
    } cases[] = {
        {"C:\\", "/drives/c"},
        {"c:/windows\\SYSTEM32", "/drives/c/Windows/System32"},
        {"C:\\Program Files\\New\\Sub\\", "/drives/c/Program Files/New/Sub"},
        {"C:\\PROGRAM FILES\\new", "/drives/c/Program Files/new"},
        {"C:\\Users\\.\\user\\\\Desktop", "/drives/c/Users/user/Desktop"},
        {"C:\\Windows\\..\\..\\..\\Temp", "/drives/c/Temp"},
        {"C:\\Temp\\name. .", "/drives/c/Temp/name"},
        {"D:\\Tools", "/drives/d/Tools"},
        {"\\\\?\\C:\\Windows", "/drives/c/Windows"},
        {"\\\\.\\C:\\Windows", "/drives/c/Windows"},
        {"\\\\?\\UNC\\server\\share\\folder", "/unc/Server/Share/Folder"},
        // Verbatim only in backslashes: names keep their trailing dots and blanks. Any other spelling
        // of the prefix makes a device path, whose names lose them.
        {"\\\\?\\C:\\Temp\\name. .", "/drives/c/Temp/name. ."},
        {"\\\\?\\UNC\\server\\share\\name. .", "/unc/Server/Share/name. ."},
        {"//?/C:/Temp/name. .", "/drives/c/Temp/name"},
        {"\\\\?/C:\\Temp\\name. .", "/drives/c/Temp/name"},
        {"\\\\.\\C:\\Temp\\name. .", "/drives/c/Temp/name"},
        {"\\\\SERVER\\share\\Folder\\file.txt", "/unc/Server/Share/Folder/file.txt"},
    };
    // Parts that exist take their case on disk, as PROGRAM FILES becomes Program Files, while
    // parts not on disk keep the spelling given; "." and empty parts drop out, ".." stops at the
    // drive's root, and trailing dots and blanks are cut except in verbatim names.
    for (const auto& c : cases) {
        auto host = host_path(c.windows);
        ASSERT_TRUE(host) << c.windows << ": " << error_text(host.error());
        EXPECT_EQ(*host, root() + c.host) << c.windows;
    }
    // Drive Z maps to the host's own root, so ".." there stops at /.
    EXPECT_EQ(host_path("Z:\\usr\\..\\..\\etc"), "/etc");
    EXPECT_EQ(host_path("Z:\\"), "/");
}

TEST_F(MachinePaths, BadNamesFailWithTheirWin32Codes) {
    // An empty name or an unknown drive is a missing path; a server without a share, illegal
    // characters or a bare device prefix is an invalid name; an unknown server or share is a bad
    // network path; other devices and volumes are not found.
    const struct {
        std::string_view windows;
        std::uint32_t code;
    } cases[] = {
        {"", win32::ERROR_PATH_NOT_FOUND},
        {"Q:\\Molvex", win32::ERROR_PATH_NOT_FOUND},
        {"q:", win32::ERROR_PATH_NOT_FOUND},
        {"\\\\", win32::ERROR_INVALID_NAME},
        {"\\\\server", win32::ERROR_INVALID_NAME},
        {"\\\\server\\", win32::ERROR_INVALID_NAME},
        {"\\\\ser<ver\\share", win32::ERROR_INVALID_NAME},
        {"\\\\nobody\\share\\x", win32::ERROR_BAD_NETPATH},
        {"\\\\server\\other", win32::ERROR_BAD_NETPATH},
        {"C:\\a<b", win32::ERROR_INVALID_NAME},
        {"C:\\what?\\x", win32::ERROR_INVALID_NAME},
        {"C:\\say \"hi\"", win32::ERROR_INVALID_NAME},
        {"C:\\a:b", win32::ERROR_INVALID_NAME},
        {"C:\\tab\there", win32::ERROR_INVALID_NAME},
        {std::string_view("C:\\nul\0byte", 11), win32::ERROR_INVALID_NAME},
        {"\\\\.\\PIPE\\x", win32::ERROR_FILE_NOT_FOUND},
        {"\\\\?\\Volume{1}\\x", win32::ERROR_FILE_NOT_FOUND},
        {"//?/UNC/server/share/x", win32::ERROR_FILE_NOT_FOUND},
        {"\\\\.\\", win32::ERROR_INVALID_NAME},
        {"\\\\.", win32::ERROR_INVALID_NAME},
    };
    for (const auto& c : cases) {
        auto host = host_path(c.windows);
        // The mapped path is only streamed when the check fails, that is, when host holds a value.
        ASSERT_FALSE(host) << c.windows << " mapped to " << *host;
        EXPECT_EQ(host.error().code, c.code) << c.windows;
    }
}

TEST_F(MachinePaths, BadNamesTouchNothingOnTheHost) {
    // Every path below the root, sorted so two snapshots compare equal whenever no entry was added
    // or removed.
    const auto snapshot = [&] {
        std::vector<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(root())) entries.push_back(entry.path().string());
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    const auto before = snapshot();
    // Each bad name goes through four calls that would create, write or delete if it mapped.
    for (const std::string_view bad : {"Q:\\Molvex", "\\\\server", "\\\\nobody\\share\\x", "C:\\a<b\\c", "\\\\.\\PIPE\\x"}) {
        EXPECT_FALSE(create_directories(bad)) << bad;
        EXPECT_FALSE(create_for_writing(bad, share::none)) << bad;
        EXPECT_FALSE(delete_tree(bad)) << bad;
        EXPECT_FALSE(testing::copy_new("C:\\Windows\\System32\\cmd.exe", bad)) << bad;
    }
    EXPECT_EQ(snapshot(), before);

    // ".." stops at the drive's root: the folder lands inside drive C, nowhere above it.
    ASSERT_TRUE(create_directories("C:\\..\\..\\..\\Escape"));
    EXPECT_TRUE(fs::is_directory(root() + "/drives/c/Escape"));
    EXPECT_FALSE(fs::exists(root() + "/drives/Escape"));
    EXPECT_FALSE(fs::exists(root() + "/Escape"));
}

TEST_F(MachinePaths, RelativeNamesStartFromTheCurrentFolder) {
    const auto saved = fs::current_path();
    // The process's working folder becomes the host path of C:\Windows; names with no drive, a
    // leading backslash, or a drive and no backslash resolve against it.
    fs::current_path(root() + "/drives/c/Windows");
    EXPECT_EQ(host_path("System32\\cmd.exe"), root() + "/drives/c/Windows/System32/cmd.exe");
    EXPECT_EQ(host_path("\\Temp"), root() + "/drives/c/Temp");
    // C:System32 is relative to C's current folder, which is Windows here.
    EXPECT_EQ(host_path("C:System32"), root() + "/drives/c/Windows/System32");
    EXPECT_EQ(host_path("c:"), root() + "/drives/c/Windows");
    // The working folder is on C, and D:Tools lands at D's root.
    EXPECT_EQ(host_path("D:Tools"), root() + "/drives/d/Tools");
    // The working folder belongs to the whole process; the EXPECTs above do not stop the test, so
    // this line always restores it.
    fs::current_path(saved);
}

TEST_F(MachinePaths, HostPathsHaveWindowsNames) {
    const struct {
        std::string host;
        std::string windows;
    } cases[] = {
        {root() + "/drives/c", "C:\\"},
        {root() + "/drives/c/Windows/System32/", "C:\\Windows\\System32"},
        {root() + "/drives/d/x/../Tools", "D:\\Tools"},
        {root() + "/unc/Server/Share/Folder", "\\\\Server\\Share\\Folder"},
        {"/usr/bin", "Z:\\usr\\bin"},
        {"/", "Z:\\"},
        {root() + "/drives/cd/x", "Z:" + root() + "\\drives\\cd\\x"},
    };
    for (auto c : cases) {
        // Expected names embed root() with forward slashes, which are turned to backslashes here
        // before the comparison.
        std::replace(c.windows.begin(), c.windows.end(), '/', '\\');
        EXPECT_EQ(windows_path(c.host), c.windows) << c.host;
    }
    // Every Windows name leads back to its host path.
    for (const auto& host : {root() + "/drives/c/Windows", std::string("/usr/bin"), root() + "/unc/Server/Share"}) {
        EXPECT_EQ(host_path(windows_path(host)), host);
    }
}

TEST_F(MachinePaths, TheRootFollowsTheEnvironmentOnEveryCall) {
    EXPECT_EQ(machine_root(), root());
    // Each call reads MOLVEX_MACHINE again, so setting it moves the root at once, and C no longer
    // maps because /elsewhere holds no drives.
    set_environment("MOLVEX_MACHINE", "/elsewhere");
    EXPECT_EQ(machine_root(), "/elsewhere");
    EXPECT_EQ(host_path("C:\\x").error().code, win32::ERROR_PATH_NOT_FOUND);
    // An empty MOLVEX_MACHINE counts as unset, and the root falls back to a folder below HOME.
    set_environment("MOLVEX_MACHINE", "");
    set_environment("HOME", "/home/someone");
    EXPECT_EQ(machine_root(), "/home/someone/.local/share/molvex/machine");
}

TEST(SameName, IgnoresLetterCaseAsWindowsDoes) {
    EXPECT_TRUE(same_name("Molvex.exe", "MOLVEX.EXE"));
    EXPECT_TRUE(same_name("\xC3\xA4pps", "\xC3\x84PPS"));  // äpps, ÄPPS
    EXPECT_FALSE(same_name("Molvex.exe", "Molvex.ex"));
    EXPECT_FALSE(same_name("a\xFF", "A\xFF")) << "names that are not text match only byte for byte";
}

}  // namespace
}  // namespace molvex::platform::standin
