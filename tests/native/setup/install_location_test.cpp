// Where an installation really goes: names that reach the Windows folder by another way than its
// text, and an uninstaller that a full disk cannot take away.
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fixture_payload.h"
#include "machine_files.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/registry.h"
#include "setup/install_worker.h"
#include "setup/uninstall_registration.h"

namespace molvex::setup {
namespace {

namespace fs = std::filesystem;
using platform::RegistryRoot;
using testing::make_payload;
using testing::sample_bytes;

const std::string windows_message = "Molvex can't be installed inside the Windows folder.";

// Runs perform_install with the dark theme, no desktop link and a zero wait. It records each step
// name once, in order, so a test can tell how far a run got.
class InstallLocation : public testing::MachineFiles {
protected:
    std::expected<std::string, std::string> install(std::string_view dir, const testing::FixturePayload& payload) {
        steps.clear();
        return perform_install([this](std::string_view step, double) {
            // Several progress reports can share a step, such as the extract chunks; only a change
            // of step adds an entry.
            if (steps.empty() || steps.back() != step) steps.emplace_back(step);
        }, dir, "dark", false, payload.view(), std::chrono::milliseconds(0));
    }

    // The Windows path by which the host's root reaches a Windows path of the machine.
    std::string through_host_root(std::string_view path) const {
        // Puts drive Z: in front of the host path of a machine path and turns slashes into
        // backslashes, so the result names the same folder without its drive letter C.
        std::string text = "Z:" + host(path);
        std::replace(text.begin(), text.end(), '/', '\\');
        return text;
    }

    void link(std::string_view at, std::string_view target) {
        fs::create_directories(fs::path(host(at)).parent_path());
        // The link is a real directory symlink on the host, so only following it shows whether the
        // install folder lies inside C:\Windows.
        fs::create_directory_symlink(host(target), host(at));
    }

    std::vector<std::string> steps;
};

// One way of naming an install folder, with the links made before the run and whether the
// Windows-folder rule must refuse it; PrintTo puts the name in test output.
struct Spelling {
    std::string name;
    std::vector<std::pair<std::string, std::string>> links;  // link, the folder it names
    std::string dir;                                          // "{C}" stands for drive C through the host root
    bool refused;
    bool windows_through_host_root = false;                   // SystemRoot names C:\Windows that way
    friend void PrintTo(const Spelling& s, std::ostream* out) { *out << s.name; }
};

class WindowsFolderSpellings : public InstallLocation, public ::testing::WithParamInterface<Spelling> {};

TEST_P(WindowsFolderSpellings, AreJudgedWhereTheyLead) {
    const Spelling& s = GetParam();
    add_drive('d');
    // Both folders exist so that the look-alike case and the other-drive case link to real
    // folders, which must be accepted.
    ASSERT_TRUE(platform::create_directories("C:\\Windows.old"));
    ASSERT_TRUE(platform::create_directories("D:\\Windows"));
    for (const auto& [at, target] : s.links) link(at, target);
    if (s.windows_through_host_root) set_environment("SystemRoot", through_host_root("C:\\Windows"));
    std::string dir = s.dir;
    // {C} becomes the host-root path of C:\, so {C}\Windows\Molvex reaches C:\Windows\Molvex
    // through Z:.
    if (const auto at = dir.find("{C}"); at != std::string::npos) dir.replace(at, 3, through_host_root("C:\\"));

    const auto answer = install(dir, make_payload(sample_bytes(20'000)));
    // A refusal has to come before anything is written: no step reported, no settings key, and no
    // folder or exe in C:\Windows.
    if (s.refused) {
        EXPECT_EQ(answer, std::unexpected(windows_message));
        EXPECT_TRUE(steps.empty());
        EXPECT_FALSE(platform::RegistryKey::open(RegistryRoot::current_user, settings_key));
        EXPECT_FALSE(file_exists("C:\\Windows\\Molvex"));
        EXPECT_FALSE(file_exists("C:\\Windows\\Molvex.exe"));
    } else {
        ASSERT_TRUE(answer) << answer.error();
        // *answer is the folder actually used, which the rules may have changed from dir.
        EXPECT_TRUE(file_exists(*answer + "\\Molvex.exe"));
        EXPECT_FALSE(file_exists("C:\\Windows\\Molvex"));
    }
}

// The first eight cases reach C:\Windows or a folder below it. They do so through the host root, a
// link above the folder, a link that is the folder itself, or a SystemRoot in host-root form. The
// last three lead elsewhere, including a folder named Windows on D:.
INSTANTIATE_TEST_SUITE_P(Cases, WindowsFolderSpellings, ::testing::Values(
    Spelling{"HostRoot", {}, "{C}\\Windows\\Molvex", true},
    Spelling{"HostRootInLowerCase", {}, "{C}\\windows\\molvex", true},
    Spelling{"LinkAbove", {{"C:\\Apps\\Win", "C:\\Windows"}}, "C:\\Apps\\Win\\Molvex", true},
    Spelling{"LinkAboveMissingFolders", {{"C:\\Apps\\Win", "C:\\Windows"}}, "C:\\Apps\\Win\\New\\Deeper\\Molvex", true},
    Spelling{"TheFolderIsTheLink", {{"C:\\Apps\\Molvex", "C:\\Windows"}}, "C:\\Apps\\Molvex", true},
    Spelling{"LinkIntoSystem32", {{"C:\\Apps\\Sys", "C:\\Windows\\System32"}}, "C:\\Apps\\Sys\\Molvex", true},
    Spelling{"LinkToTheDriveThenWindows", {{"C:\\Apps\\Root", "C:\\"}}, "C:\\Apps\\Root\\Windows\\Molvex", true},
    Spelling{"TheWindowsFolderNamedThroughTheHostRoot", {}, "C:\\Windows\\Molvex", true, true},
    Spelling{"LinkToTheDriveOnly", {{"C:\\Apps\\Root", "C:\\"}}, "C:\\Apps\\Root\\Molvex", false},
    Spelling{"LinkToALookAlike", {{"C:\\Apps\\Old", "C:\\Windows.old"}}, "C:\\Apps\\Old\\Molvex", false},
    Spelling{"LinkToAWindowsFolderOnAnotherDrive", {{"C:\\Apps\\Win", "D:\\Windows"}}, "C:\\Apps\\Win\\Molvex", false}));

// A small volume of its own as drive M:, mounted in a mount namespace of this test process so
// that nothing of it outlives the process.
class FullDisk : public InstallLocation {
protected:
    void SetUp() override {
        InstallLocation::SetUp();
        // unshare gives the process its own mount table; without the recursive private remount
        // below, the tmpfs could spread to the host's mounts.
        ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << "a small volume needs a mount namespace: " << std::strerror(errno);
        ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
        add_drive('m');
        // Mounts a 48 MiB tmpfs over the host folder behind M:, so the volume fills quickly.
        ASSERT_EQ(::mount("molvex-small", host("M:\\").c_str(), "tmpfs", 0, "size=48m"), 0) << std::strerror(errno);
        mounted_ = true;
    }
    void TearDown() override {
        // MNT_DETACH unmounts lazily, even if files on the volume are still open.
        if (mounted_) ::umount2(host("M:\\").c_str(), MNT_DETACH);
        InstallLocation::TearDown();
    }

    std::uint64_t free_bytes() {
        struct statvfs info {};
        EXPECT_EQ(::statvfs(host("M:\\").c_str(), &info), 0);
        // f_bavail counts the blocks free to unprivileged users, in units of f_frsize.
        return std::uint64_t{info.f_bavail} * info.f_frsize;
    }

    // Fills the volume until only `left` bytes are free.
    void fill_until(std::uint64_t left) {
        std::ofstream filler(host("M:\\filler.bin"), std::ios::binary);
        const std::vector<char> block(1 << 16, 'f');
        // Precondition: at least left bytes must be free; the subtraction is unsigned.
        std::uint64_t to_write = free_bytes() - left;
        while (to_write > 0) {
            const auto count = std::min<std::uint64_t>(to_write, block.size());
            filler.write(block.data(), static_cast<std::streamsize>(count));
            to_write -= count;
        }
        // A failed write leaves the stream in a failed state, so this check catches a fill that
        // ran out of room.
        ASSERT_TRUE(filler.flush());
    }

private:
    bool mounted_ = false;
};

TEST_F(FullDisk, DuringTheUninstallerCopyLeavesTheOldUninstallerWhole) {
    const std::string folder = "M:\\Molvex";
    // The installer copies its own executable as uninstall.exe, so own is what the uninstaller
    // must hold.
    const auto own = read_file(*platform::current_exe_path());
    ASSERT_TRUE(install(folder, make_payload(sample_bytes(200'000, 1))));
    ASSERT_EQ(read_file(folder + "\\uninstall.exe"), own);

    // Room for the new Molvex.exe beside the old one, and for half of the new uninstaller.
    const auto update = make_payload(sample_bytes(200'000, 2));
    ASSERT_GT(own.size(), 2 * update.plain.size());
    // With own at 1,000,000 bytes and a plain size of 200,000, this leaves 600,000 bytes free.
    fill_until(update.plain.size() + (own.size() - update.plain.size()) / 2);

    // The uninstaller copy runs out of room after the new Molvex.exe is already in place, so the
    // reported steps stop at extract.
    EXPECT_EQ(install(folder, update),
              std::unexpected("Could not create the uninstaller: " + platform::error_text({platform::win32::ERROR_DISK_FULL})));
    EXPECT_EQ(read_file(folder + "\\Molvex.exe"), update.plain);
    EXPECT_EQ(read_file(folder + "\\uninstall.exe"), own) << "the registration still names this uninstaller";
    EXPECT_EQ(steps, (std::vector<std::string>{"prepare", "extract"}));

    // With the filler gone, a second run must succeed. It must also leave no uninstall.exe.new
    // behind, and the uninstaller keeps the same bytes because it is the same test executable.
    fs::remove(host("M:\\filler.bin"));
    ASSERT_TRUE(install(folder, update));
    EXPECT_EQ(read_file(folder + "\\uninstall.exe"), own);
    EXPECT_FALSE(file_exists(folder + "\\uninstall.exe.new"));
}

}  // namespace
}  // namespace molvex::setup
