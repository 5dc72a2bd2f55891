/*
 * Tests perform_install end to end on the machine fixture. The checks cover the files, shortcuts,
 * uninstall registry entry and theme it writes, the progress it reports, the rules it applies to
 * the typed folder, and what stays when a step fails. The PerformInstall fixture adds drive D and
 * keeps a payload of three chunks plus 12,345 bytes. Its install() clears the recorded events and
 * passes a zero wait, then records each progress callback as an Event. Results are compared with
 * the payload's plain bytes, with the test binary itself (copied as the uninstaller) and with
 * shell_link_bytes for each shortcut.
 */
#include "setup/install_worker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture_payload.h"
#include "machine_files.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/registry.h"
#include "setup/shell_link.h"
#include "setup/uninstall_registration.h"
#include "system/queries.h"

namespace molvex::setup {
namespace {

using platform::RegistryRoot;
using testing::FixturePayload;
using testing::make_payload;
using testing::sample_bytes;

// One progress callback; the defaulted == lets whole event lists be compared, with progress
// matched exactly.
struct Event {
    std::string step;
    double progress;
    friend bool operator==(const Event&, const Event&) = default;
};

const std::string full_path_message = "Choose a full folder path, for example C:\\Program Files\\Molvex.";
const std::string windows_message = "Molvex can't be installed inside the Windows folder.";
// The all-users Start Menu shortcut and the fixture user's desktop shortcut, both compared byte
// for byte with expected_link.
const std::string start_menu_link = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Molvex.lnk";
const std::string desktop_link = "C:\\Users\\user\\Desktop\\Molvex.lnk";

class PerformInstall : public testing::MachineFiles {
protected:
    void SetUp() override {
        testing::MachineFiles::SetUp();
        add_drive('d');
    }

    std::expected<std::string, std::string> install(std::string_view dir, std::string_view theme = "dark",
                                                    bool desktop = true) {
        events.clear();
        return perform_install([this](std::string_view step, double value) {
            events.push_back({std::string(step), value});
        }, dir, theme, desktop, payload.view(), std::chrono::milliseconds(0));
    }

    std::optional<std::string> stored_theme() {
        auto key = platform::RegistryKey::open(RegistryRoot::current_user, settings_key);
        // A missing settings key counts as no stored theme, which expect_untouched relies on.
        return key ? key->read_text(theme_value) : std::nullopt;
    }

    std::optional<std::string> uninstall_value(std::string_view name) {
        auto key = platform::RegistryKey::open(RegistryRoot::local_machine, uninstall_key);
        return key ? key->read_text(name) : std::nullopt;
    }

    std::vector<std::byte> expected_link(std::string_view folder) {
        const std::string exe = std::string(folder) + "\\Molvex.exe";
        // Built from the exe path, its folder, the name Molvex.exe and the payload's plain size,
        // so replacing the payload changes the expected bytes.
        return shell_link_bytes({exe, std::string(folder), "Molvex.exe", payload.plain.size()});
    }

    // Nothing of an installation happened: no theme, no events, no files, no entry.
    void expect_untouched() {
        EXPECT_TRUE(events.empty());
        EXPECT_FALSE(platform::RegistryKey::open(RegistryRoot::current_user, settings_key));
        EXPECT_FALSE(platform::RegistryKey::open(RegistryRoot::local_machine, uninstall_key));
        EXPECT_FALSE(file_exists(start_menu_link));
    }

    // 3 * chunk_size + 12,345 bytes unpack in four extract chunks, the last one partial; the event
    // test counts on that number.
    FixturePayload payload = make_payload(sample_bytes(3 * chunk_size + 12'345));
    std::vector<Event> events;
};

TEST_F(PerformInstall, AFreshInstallPlacesFilesLinksEntryAndTheme) {
    auto answer = install("C:\\Program Files\\Molvex", "light", true);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, "C:\\Program Files\\Molvex");

    EXPECT_EQ(read_file("C:\\Program Files\\Molvex\\Molvex.exe"), payload.plain);
    EXPECT_FALSE(file_exists("C:\\Program Files\\Molvex\\Molvex.exe.new"));
    auto own = platform::current_exe_path();
    ASSERT_TRUE(own);
    EXPECT_EQ(read_file("C:\\Program Files\\Molvex\\uninstall.exe"), read_file(*own));

    EXPECT_EQ(read_bytes(start_menu_link), expected_link("C:\\Program Files\\Molvex"));
    EXPECT_EQ(read_bytes(desktop_link), expected_link("C:\\Program Files\\Molvex"));

    // The uninstall key must hold exactly ten values; only three of them are checked by text here.
    EXPECT_EQ(registry_value_names(RegistryRoot::local_machine, uninstall_key).size(), 10u);
    EXPECT_EQ(uninstall_value("DisplayIcon"), "C:\\Program Files\\Molvex\\Molvex.exe");
    EXPECT_EQ(uninstall_value("InstallLocation"), "C:\\Program Files\\Molvex");
    EXPECT_EQ(uninstall_value("UninstallString"), "\"C:\\Program Files\\Molvex\\uninstall.exe\" --uninstall");
    EXPECT_EQ(stored_theme(), "light");
}

TEST_F(PerformInstall, ASuccessfulRunReportsEachStepInOrder) {
    ASSERT_TRUE(install("C:\\Program Files\\Molvex"));
    // prepare, four extract chunks, then the last three steps.
    ASSERT_EQ(events.size(), 1u + 4u + 3u);
    // prepare reports 0.02 before any chunk, and extract climbs to 0.8 at the fourth chunk;
    // shortcuts, register and done then follow at fixed values.
    EXPECT_EQ(events.front(), (Event{"prepare", 0.02}));
    for (std::size_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(events[i].step, "extract");
        EXPECT_GT(events[i].progress, events[i - 1].progress);
    }
    EXPECT_EQ(events[4].progress, 0.8);
    EXPECT_EQ(std::vector<Event>(events.begin() + 5, events.end()),
              (std::vector<Event>{{"shortcuts", 0.86}, {"register", 0.94}, {"done", 1.0}}));
}

TEST_F(PerformInstall, AnUpdateOverwritesEverythingAndDesktopFalseDeletesTheOldLink) {
    ASSERT_TRUE(install("C:\\Program Files\\Molvex", "light", true));
    ASSERT_TRUE(file_exists(desktop_link));
    // Overwriting uninstall.exe with junk shows that an update writes the uninstaller again
    // instead of keeping the one already there.
    write_file("C:\\Program Files\\Molvex\\uninstall.exe", std::vector<std::uint8_t>{1, 2, 3});

    payload = make_payload(sample_bytes(100'000, 7));
    auto answer = install("C:\\Program Files\\Molvex", "system", false);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, "C:\\Program Files\\Molvex");
    EXPECT_EQ(read_file("C:\\Program Files\\Molvex\\Molvex.exe"), payload.plain);
    auto own = platform::current_exe_path();
    ASSERT_TRUE(own);
    EXPECT_EQ(read_file("C:\\Program Files\\Molvex\\uninstall.exe"), read_file(*own));
    EXPECT_EQ(read_bytes(start_menu_link), expected_link("C:\\Program Files\\Molvex"));
    EXPECT_FALSE(file_exists(desktop_link));
    EXPECT_EQ(stored_theme(), "system");
}

TEST_F(PerformInstall, AnUpdateReplacesReadOnlyFilesAndLinks) {
    const std::string exe = "C:\\Program Files\\Molvex\\Molvex.exe";
    // Each pass starts from a fresh install with a desktop link and makes all four files
    // read-only. The false pass then shows that a read-only desktop link is still removed.
    for (const bool desktop : {true, false}) {
        payload = make_payload(sample_bytes(100'000, 1));
        ASSERT_TRUE(install("C:\\Program Files\\Molvex", "light", true));
        for (const auto& path : {exe, std::string("C:\\Program Files\\Molvex\\uninstall.exe"), start_menu_link, desktop_link}) {
            make_read_only(path);
        }
        payload = make_payload(sample_bytes(200'000, 2));
        auto answer = install("C:\\Program Files\\Molvex", "light", desktop);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(read_file(exe), payload.plain);
        EXPECT_EQ(read_bytes(start_menu_link), expected_link("C:\\Program Files\\Molvex"));
        // A shortcut written under a .new name must not stay once the read-only one has been
        // replaced.
        EXPECT_FALSE(file_exists(start_menu_link + ".new"));
        EXPECT_EQ(file_exists(desktop_link), desktop) << "desktop " << desktop;
        if (desktop) {
            EXPECT_EQ(read_bytes(desktop_link), expected_link("C:\\Program Files\\Molvex"));
        }
    }
}

TEST_F(PerformInstall, DesktopFalseWithoutALinkOrWithoutADesktopIsNoFailure) {
    EXPECT_TRUE(install("C:\\Program Files\\Molvex", "dark", false));
    EXPECT_FALSE(file_exists(desktop_link));

    // Without a desktop folder the desktop link is skipped without failing, while the Start Menu
    // link is still made.
    remove_tree("C:\\Users\\user\\Desktop");
    EXPECT_TRUE(install("C:\\Program Files\\Molvex", "dark", true));
    EXPECT_FALSE(file_exists(desktop_link));
    EXPECT_TRUE(file_exists(start_menu_link));
}

// A typed folder and the expected result: either the full folder that gets used or the message
// that refuses it.
struct FolderCase {
    std::string dir;
    std::expected<std::string, std::string> answer;
    friend void PrintTo(const FolderCase& c, std::ostream* out) { *out << '"' << c.dir << '"'; }
};

class FolderRules : public PerformInstall, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderRules, TrimFullPathAndWindowsFolder) {
    // Backs the \\server\share cases with an existing share folder under the fixture root.
    std::filesystem::create_directories(root() + "/unc/server/share");
    const FolderCase& c = GetParam();
    EXPECT_EQ(install(c.dir), c.answer);
    if (c.answer) {
        EXPECT_EQ(read_file(*c.answer + "\\Molvex.exe"), payload.plain);
        // The entry carries the normalized path, so C:/Program Files//Molvex/ registers as
        // C:\Program Files\Molvex.
        EXPECT_EQ(uninstall_value("InstallLocation"), *c.answer) << "the registration carries the full form";
    } else {
        expect_untouched();
    }
}

const std::unexpected<std::string> not_full(full_path_message);
const std::unexpected<std::string> in_windows(windows_message);

// Leading and trailing whitespace is trimmed. Relative, drive-relative, drive-root, bare-share and
// empty paths are not full, and C:\Program Files\.. counts as the drive root. Folders in
// C:\Windows are refused whatever the spelling, and so is a typed C:\Windows.old, while D:\Windows
// is accepted.
INSTANTIATE_TEST_SUITE_P(Cases, FolderRules, ::testing::Values(
    FolderCase{"  C:\\Program Files\\Molvex  ", "C:\\Program Files\\Molvex"},
    FolderCase{"C:\\Program Files\\Molvex\t", "C:\\Program Files\\Molvex"},
    FolderCase{"\xE3\x80\x80" "C:\\Program Files\\Molvex\xC2\xA0", "C:\\Program Files\\Molvex"},
    FolderCase{"Program Files\\Molvex", not_full},
    FolderCase{"\\Molvex", not_full},
    FolderCase{"C:Molvex", not_full},
    FolderCase{"C:", not_full},
    FolderCase{"C:\\", not_full},
    FolderCase{"\\\\server\\share", not_full},
    FolderCase{"", not_full},
    FolderCase{" \t ", not_full},
    FolderCase{"\\\\server\\share\\Molvex", "\\\\server\\share\\Molvex"},
    FolderCase{"c:\\windows\\Molvex", in_windows},
    FolderCase{"C:\\WINDOWS", in_windows},
    FolderCase{"C:\\Windows.old\\Molvex", in_windows},
    FolderCase{"D:\\Windows\\Molvex", "D:\\Windows\\Molvex"},
    // Other spellings of a folder in the Windows folder.
    FolderCase{"C:/Windows/Molvex", in_windows},
    FolderCase{"C:\\\\Windows\\Molvex", in_windows},
    FolderCase{"C:\\.\\Windows\\Molvex", in_windows},
    FolderCase{"C:\\Program Files\\..\\Windows\\Molvex", in_windows},
    FolderCase{"C:\\..\\Windows\\Molvex", in_windows},
    FolderCase{"\\\\?\\C:\\Windows\\Molvex2", in_windows},
    FolderCase{"\\\\.\\C:\\Windows\\Molvex", in_windows},
    FolderCase{"C:\\Program Files\\..", not_full},
    // Ordinary folders, installed in their full form.
    FolderCase{"C:/Program Files//Molvex/", "C:\\Program Files\\Molvex"},
    FolderCase{"C:\\Apps\\..\\Program Files\\.\\Molvex\\", "C:\\Program Files\\Molvex"},
    FolderCase{"\\\\?\\D:\\Games\\Molvex", "D:\\Games\\Molvex"},
    FolderCase{"//server/share/Molvex/", "\\\\server\\share\\Molvex"}));

TEST_F(PerformInstall, AWindowsFolderWithATrailingSeparatorStillHoldsItself) {
    // A SystemRoot with a trailing separator must still match C:\Windows itself, not only the
    // folders below it.
    set_environment("SystemRoot", "C:\\Windows\\");
    EXPECT_EQ(install("C:\\Windows"), std::unexpected(windows_message));
    EXPECT_EQ(install("C:\\Windows\\Molvex"), std::unexpected(windows_message));
    expect_untouched();
}

// A link planted at a name the installation writes is replaced; what it points to stays as it was.
TEST_F(PerformInstall, LinksPlantedAtTheWrittenNamesAreReplacedNotFollowed) {
    const std::string folder = "C:\\Program Files\\Molvex";
    const std::string victim = "C:\\Outside\\victim.bin";
    const std::vector<std::uint8_t> victim_bytes{'k', 'e', 'e', 'p'};
    // Each plant is either a file link to the victim or a folder link to C:\Outside, placed at a
    // name the run writes.
    const struct {
        std::string name;
        bool to_folder;
    } plants[] = {
        {folder + "\\Molvex.exe.new", false},
        {folder + "\\Molvex.exe.new", true},
        {folder + "\\Molvex.exe", false},
        {folder + "\\uninstall.exe", false},
        {folder + "\\uninstall.exe", true},
        {start_menu_link, false},
        {desktop_link, false},
    };
    for (const auto& plant : plants) {
        SCOPED_TRACE(plant.name + (plant.to_folder ? " (link to a folder)" : ""));
        write_file(victim, victim_bytes);
        ASSERT_TRUE(platform::create_directories(folder));
        // Clears whatever the previous round installed at this name, so the link can be created
        // there.
        std::filesystem::remove(host(plant.name));
        if (plant.to_folder) {
            std::filesystem::create_directory_symlink(host("C:\\Outside"), host(plant.name));
        } else {
            std::filesystem::create_symlink(host(victim), host(plant.name));
        }

        auto answer = install(folder, "dark", true);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(read_file(victim), victim_bytes);
        // C:\Outside holds only victim.bin, so a count of one shows that no file landed in it
        // through a folder link.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(host("C:\\Outside")), {}), 1) << "nothing written through a folder link";
        EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::symlink_status(host(plant.name))));
        EXPECT_EQ(read_file(folder + "\\Molvex.exe"), payload.plain);
        EXPECT_EQ(read_file(folder + "\\uninstall.exe"), read_file(*platform::current_exe_path()));
        EXPECT_EQ(read_bytes(start_menu_link), expected_link(folder));
        EXPECT_EQ(read_bytes(desktop_link), expected_link(folder));
        EXPECT_FALSE(file_exists(folder + "\\Molvex.exe.new"));
    }
}

TEST_F(PerformInstall, TheWindowsFolderTestLowerCasesBeyondAscii) {
    // A lower-case ä path must match the Ä of SystemRoot, while D:\APPS lacks the umlaut and so
    // names a different folder, which installs.
    set_environment("SystemRoot", "D:\\\xC3\x84PPS");  // D:\ÄPPS
    EXPECT_EQ(install("d:\\\xC3\xA4pps\\Molvex"), std::unexpected(windows_message));
    EXPECT_TRUE(install("D:\\APPS\\Molvex"));
}

struct OccupiedCase {
    std::vector<std::string> made;  // made before the run; a trailing "\" makes a folder
    std::string dir;
    std::string answer;
    friend void PrintTo(const OccupiedCase& c, std::ostream* out) { *out << c.dir; }
};

class OccupiedFolder : public PerformInstall, public ::testing::WithParamInterface<OccupiedCase> {};

// A folder holding anything, even a hidden file or an empty subfolder, gets Molvex appended. The
// typed folder is used as it stands when it is empty, new, holds a Molvex.exe, or is named exactly
// Molvex. A lower-case molvex still gets the suffix.
TEST_P(OccupiedFolder, GetsAMolvexFolderOfItsOwn) {
    const OccupiedCase& c = GetParam();
    for (const auto& path : c.made) {
        if (path.ends_with('\\')) {
            ASSERT_TRUE(platform::create_directories(path));
        } else {
            write_file(path, std::vector<std::uint8_t>{'x'});
        }
    }
    EXPECT_EQ(install(c.dir), c.answer);
    EXPECT_EQ(read_file(c.answer + "\\Molvex.exe"), payload.plain);
}

INSTANTIATE_TEST_SUITE_P(Cases, OccupiedFolder, ::testing::Values(
    OccupiedCase{{"D:\\Tools\\notes.txt"}, "D:\\Tools", "D:\\Tools\\Molvex"},
    OccupiedCase{{"D:\\Tools\\notes.txt"}, "D:\\Tools\\", "D:\\Tools\\Molvex"},
    OccupiedCase{{"D:\\Tools\\"}, "D:\\Tools", "D:\\Tools"},
    OccupiedCase{{"D:\\Tools\\Molvex.exe", "D:\\Tools\\notes.txt"}, "D:\\Tools", "D:\\Tools"},
    OccupiedCase{{"D:\\Games\\Molvex\\notes.txt"}, "D:\\Games\\Molvex", "D:\\Games\\Molvex"},
    OccupiedCase{{"D:\\Tools\\molvex\\notes.txt"}, "D:\\Tools\\molvex", "D:\\Tools\\molvex\\Molvex"},
    OccupiedCase{{"D:\\Tools\\.hidden"}, "D:\\Tools", "D:\\Tools\\Molvex"},
    OccupiedCase{{"D:\\Tools\\empty\\"}, "D:\\Tools", "D:\\Tools\\Molvex"},
    OccupiedCase{{}, "D:\\New", "D:\\New"}));

TEST_F(PerformInstall, LeftoversAtTheTemporaryNamesGoAsThemselves) {
    // Each leftover at a .new name must be removed as itself: a folder together with its contents,
    // a folder link without touching its target, or a read-only file.
    enum class Leftover { folder, link_to_a_folder, read_only_file };
    const std::string folder = "C:\\Program Files\\Molvex";
    const std::string outside = "C:\\Outside\\kept.txt";
    for (const char* name : {"Molvex.exe.new", "uninstall.exe.new"}) {
        for (const Leftover kind : {Leftover::folder, Leftover::link_to_a_folder, Leftover::read_only_file}) {
            const std::string leftover = folder + "\\" + name;
            SCOPED_TRACE(leftover + " as leftover kind " + std::to_string(static_cast<int>(kind)));
            write_file(outside, {'k'});
            switch (kind) {
                case Leftover::folder:
                    write_file(leftover + "\\deeper\\inside.txt", {'i'});
                    break;
                case Leftover::link_to_a_folder:
                    ASSERT_TRUE(platform::create_directories(folder));
                    std::filesystem::create_directory_symlink(host("C:\\Outside"), host(leftover));
                    break;
                case Leftover::read_only_file:
                    write_file(leftover, {'r'});
                    make_read_only(leftover);
                    break;
            }

            auto answer = install(folder);
            ASSERT_TRUE(answer) << answer.error();
            // After each run the folder holds exactly the two installed files; remove_tree then
            // resets it for the next case.
            EXPECT_EQ(platform::list_directory(folder).value_or(std::vector<std::string>{}),
                      (std::vector<std::string>{"Molvex.exe", "uninstall.exe"}));
            EXPECT_TRUE(file_exists(outside));
            remove_tree(folder);
        }
    }
}

// Of the uninstall-*.old files, the unused one is deleted, the one a running process holds stays,
// and a folder carrying that name is left alone.
TEST_F(PerformInstall, PartingFilesOfEarlierUninstallersGoWithTheNextInstall) {
    const std::string folder = "C:\\Program Files\\Molvex";
    const std::string earlier = folder + "\\uninstall-0123456789abcdef.old";
    const std::string held = folder + "\\uninstall-fedcba9876543210.old";
    const std::string not_a_file = folder + "\\uninstall-00112233445566ff.old";
    write_file(earlier, {'e'});
    write_file(not_a_file + "\\inside.txt", {'i'});
    // An uninstaller that still runs from its parting file.
    start_molvex(held);

    ASSERT_TRUE(install(folder));
    EXPECT_FALSE(file_exists(earlier));
    EXPECT_TRUE(file_exists(held));
    EXPECT_TRUE(file_exists(not_a_file + "\\inside.txt"));
}

TEST_F(PerformInstall, AFailedUnpackingLeavesAFolderThatCountsAsOccupied) {
    ASSERT_TRUE(platform::create_directories("D:\\Tools"));
    const FixturePayload good = payload;
    // Cutting the deflate stream in half makes unpacking fail midway and leaves Molvex.exe.new in
    // D:\Tools. The retry then finds D:\Tools occupied and installs into D:\Tools\Molvex.
    payload.deflate.resize(payload.deflate.size() / 2);
    EXPECT_EQ(install("D:\\Tools"), std::unexpected<std::string>("The installer is damaged: incomplete deflate stream"));
    EXPECT_TRUE(file_exists("D:\\Tools\\Molvex.exe.new"));
    EXPECT_FALSE(file_exists("D:\\Tools\\Molvex.exe"));

    payload = good;
    EXPECT_EQ(install("D:\\Tools"), "D:\\Tools\\Molvex");
}

TEST_F(PerformInstall, AFileWhereTheFolderShouldBeFailsAfterThePreparation) {
    // A file named D:\Tools makes folder creation fail after prepare, so the theme is already
    // stored and only the prepare event has been reported.
    write_file("D:\\Tools", std::vector<std::uint8_t>{'x'});
    auto answer = install("D:\\Tools", "light");
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("Could not create D:\\Tools: ")) << answer.error();
    EXPECT_TRUE(answer.error().ends_with(")")) << answer.error();
    EXPECT_EQ(stored_theme(), "light");
    EXPECT_EQ(events, (std::vector<Event>{{"prepare", 0.02}}));
}

TEST_F(PerformInstall, AnUnknownThemeIsReportedOnlyAfterTheFolderTests) {
    // Folder errors are reported before an unknown theme. Theme names must match exactly, so a
    // different case or a trailing space fails, and not even the folder is created.
    EXPECT_EQ(install("Molvex", "blue"), std::unexpected(full_path_message));
    EXPECT_EQ(install("C:\\Windows\\Molvex", "blue"), std::unexpected(windows_message));
    for (std::string_view theme : {"blue", "Dark", "", "dark "}) {
        SCOPED_TRACE(std::string(theme));
        EXPECT_EQ(install("C:\\Program Files\\Molvex", theme), std::unexpected<std::string>("Unknown theme"));
        expect_untouched();
        EXPECT_FALSE(file_exists("C:\\Program Files\\Molvex"));
    }
}

TEST_F(PerformInstall, ADamagedPayloadLeavesAnEarlierMolvexUntouched) {
    ASSERT_TRUE(install("C:\\Program Files\\Molvex"));
    const auto earlier = payload.plain;
    payload = make_payload(sample_bytes(50'000, 9));
    // The replaced digest no longer matches the bytes, so the run must stop before touching the
    // earlier Molvex.exe and must not leave the .new file.
    payload.sha256_hex.assign(64, '0');
    EXPECT_EQ(install("C:\\Program Files\\Molvex"),
              std::unexpected<std::string>("The installer is damaged. Download it again from the Molvex website."));
    EXPECT_EQ(read_file("C:\\Program Files\\Molvex\\Molvex.exe"), earlier);
    EXPECT_FALSE(file_exists("C:\\Program Files\\Molvex\\Molvex.exe.new"));
}

// A step that cannot write its file, because a folder stands at its name.
struct BlockedStep {
    const char* name;
    std::size_t blocked;       // of the files the install writes, in order
    std::string error_prefix;  // of the message, before the error's text
    Event last;                // the last step reported
    bool temporary_goes;       // no file is left at the name the file was written under first
};

// Gives each instantiated case its readable name in test output.
void PrintTo(const BlockedStep& step, std::ostream* out) { *out << step.name; }

class PerformInstallBlocked : public PerformInstall, public ::testing::WithParamInterface<BlockedStep> {};

// Each later step that fails keeps what the steps before it made and writes nothing after it.
TEST_P(PerformInstallBlocked, KeepsTheStepsBeforeAndWritesNothingAfter) {
    const std::string folder = "C:\\Program Files\\Molvex";
    const auto own = platform::current_exe_path();
    ASSERT_TRUE(own);
    // Turns the payload bytes and the uninstaller bytes into std::byte vectors so they can be
    // compared with read_bytes.
    const auto bytes = [](const std::vector<std::uint8_t>& data) {
        const auto* first = reinterpret_cast<const std::byte*>(data.data());
        return std::vector<std::byte>(first, first + data.size());
    };
    // What the install writes, in order, and what each holds.
    const std::pair<std::string, std::vector<std::byte>> written[] = {
        {folder + "\\Molvex.exe", bytes(payload.plain)},
        {folder + "\\uninstall.exe", bytes(read_file(*own))},
        {start_menu_link, expected_link(folder)},
        {desktop_link, expected_link(folder)},
    };
    const BlockedStep& step = GetParam();
    const std::string& blocked = written[step.blocked].first;
    // A folder at the blocked name makes that write fail with access denied. Files earlier in the
    // list must be complete, later ones must be absent, and no uninstall entry may be registered.
    ASSERT_TRUE(platform::create_directories(blocked));

    EXPECT_EQ(install(folder), std::unexpected(step.error_prefix +
                                               platform::error_text({platform::win32::ERROR_ACCESS_DENIED})));
    for (std::size_t i = 0; i < std::size(written); ++i) {
        if (i < step.blocked) {
            EXPECT_EQ(read_bytes(written[i].first), written[i].second) << written[i].first;
        } else if (i > step.blocked) {
            EXPECT_FALSE(file_exists(written[i].first)) << written[i].first;
        }
    }
    EXPECT_FALSE(platform::RegistryKey::open(RegistryRoot::local_machine, uninstall_key));
    EXPECT_EQ(events.back(), step.last);
    if (step.temporary_goes) {
        EXPECT_FALSE(file_exists(blocked + ".new")) << "the file that could not take its place goes";
    }
}

// A failing uninstaller write is reported under extract; a blocked shortcut is reported under
// shortcuts. The .new file is only required to be gone in the two shortcut cases.
INSTANTIATE_TEST_SUITE_P(
    Steps, PerformInstallBlocked,
    ::testing::Values(BlockedStep{"Uninstaller", 1, "Could not create the uninstaller: ", {"extract", 0.8}, false},
                      BlockedStep{"StartMenuLink", 2, "Could not create shortcut " + start_menu_link + ": io:",
                                  {"shortcuts", 0.86}, true},
                      BlockedStep{"DesktopLink", 3, "Could not create shortcut " + desktop_link + ": io:",
                                  {"shortcuts", 0.86}, true}),
    [](const ::testing::TestParamInfo<BlockedStep>& step) { return std::string(step.param.name); });

TEST_F(PerformInstall, AMolvexHeldOpenIsNotReplacedAndTheNewFileStays) {
    ASSERT_TRUE(install("C:\\Program Files\\Molvex"));
    // A handle opened without sharing makes the replacement fail with a sharing violation, while
    // the new bytes stay in Molvex.exe.new.
    auto holder = platform::create_for_writing("C:\\Program Files\\Molvex\\Molvex.exe", platform::share::none);
    ASSERT_TRUE(holder);

    payload = make_payload(sample_bytes(50'000, 3));
    EXPECT_EQ(install("C:\\Program Files\\Molvex"),
              std::unexpected("Could not replace Molvex.exe (is it still open?): " +
                              platform::error_text({platform::win32::ERROR_SHARING_VIOLATION})));
    EXPECT_EQ(read_file("C:\\Program Files\\Molvex\\Molvex.exe.new"), payload.plain);
}

TEST_F(PerformInstall, ARunningMolvexIsClosedBeforeItsFileIsReplaced) {
    ASSERT_TRUE(install("C:\\Program Files\\Molvex"));
    // The install must close this running Molvex so that its file can be replaced with the new
    // payload.
    start_molvex("C:\\Program Files\\Molvex\\Molvex.exe");
    ASSERT_TRUE(system::is_product_running());

    payload = make_payload(sample_bytes(50'000, 5));
    auto answer = install("C:\\Program Files\\Molvex");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(read_file("C:\\Program Files\\Molvex\\Molvex.exe"), payload.plain);
}

}  // namespace
}  // namespace molvex::setup
