/*
 * Tests read_setup_info and its JSON text against a scripted machine. The record holds the mode,
 * default folder, any earlier installation, whether Molvex is running, the payload size in MiB and
 * the saved theme. The default folder is the first of ProgramW6432 and ProgramFiles that is valid
 * UTF-8, else C:\Program Files, with Molvex appended. An uninstall entry replaces it when its
 * InstallLocation is text naming a folder that holds Molvex.exe. In uninstall mode without such an
 * entry, the running program's own folder is used. The theme is read from a per-user value only
 * when it is exactly light, system or dark.
 */
#include "main/setup_info.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/payload.h"
#include "fake_app.h"
#include "machine_files.h"
#include "main/dispatch.h"
#include "main/json_text.h"
#include "platform/known_folders.h"
#include "platform/registry.h"
#include "platform/utf16.h"
#include "windows_paths/paths.h"

namespace molvex::app {
namespace {

using platform::RegistryKey;
using platform::RegistryRoot;

// The machine-wide uninstall entry that setup_info reads to find an earlier installation.
constexpr std::string_view uninstall_key = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Molvex)";

// Encodes text as UTF-16 little-endian registry data with a two-byte terminator, for raw
// write_value calls. For example, "A" becomes 0x41 0x00 0x00 0x00.
std::vector<std::byte> utf16_bytes(std::string_view text) {
    std::vector<std::byte> bytes;
    for (const char16_t unit : platform::utf8_to_utf16(text)) {
        // Low byte first, then high byte.
        bytes.push_back(static_cast<std::byte>(unit & 0xFF));
        bytes.push_back(static_cast<std::byte>(unit >> 8));
    }
    bytes.insert(bytes.end(), 2, std::byte{0});
    return bytes;
}

class SetupInfoTest : public molvex::testing::MachineFiles {
protected:
    // Creates or opens the key, and fails the test with the subkey in the message when that fails.
    static RegistryKey key(RegistryRoot root, std::string_view subkey) {
        auto created = RegistryKey::create(root, subkey);
        EXPECT_TRUE(created) << subkey;
        return std::move(*created);
    }

    void set_value(RegistryRoot root, std::string_view subkey, std::string_view name, std::string_view text) {
        ASSERT_TRUE(key(root, subkey).set_string(name, text)) << name;
    }

    // Two bytes are enough for the folder to count as holding an installation.
    void install_molvex_in(std::string_view dir) { write_file(windows_paths::join(dir, "Molvex.exe"), {'M', 'Z'}); }

    // Goes through the same to_json whose text the dispatcher's answer is compared with.
    static std::string info_json(bool uninstall = false) { return to_json(read_setup_info(uninstall)); }

    // The record with the values a test varies; the version and size are the build's.
    static std::string expected(std::string_view mode, std::string_view default_dir, std::string_view existing,
                                bool running, std::string_view theme) {
        // Builds the record in its fixed key order. sizeMb is computed from
        // config::payload_plain_size_text through size_mb, so the expected text follows whatever
        // payload is built in.
        return R"({"mode":")" + std::string(mode) + R"(","version":"1.2.0","defaultDir":)" + json_string(default_dir) +
               R"(,"existing":)" + std::string(existing) + R"(,"running":)" + std::string(json_bool(running)) +
               R"(,"sizeMb":)" + json_number(size_mb(config::payload_plain_size_text())) + R"(,"theme":")" +
               std::string(theme) + R"("})";
    }
};

TEST_F(SetupInfoTest, AFreshMachineProposesProgramFilesAndTheDarkTheme) {
    EXPECT_EQ(info_json(), expected("install", R"(C:\Program Files\Molvex)", "null", false, "dark"));
}

TEST_F(SetupInfoTest, AnsweredThroughTheDispatcherAtOnceAsTheSameJsonText) {
    fakes::FakeApp app;
    // Unknown arguments are ignored, and setup_info answers inside dispatch with no task queued.
    auto call = app.call("setup_info", {{"ignored", 1}});
    ASSERT_TRUE(dispatch_command(call));
    EXPECT_EQ(app.pending_tasks(), 0u);
    ASSERT_EQ(app.answers.size(), 1u);
    EXPECT_TRUE(app.answers[0].ok);
    EXPECT_EQ(app.answers[0].json, expected("install", R"(C:\Program Files\Molvex)", "null", false, "dark"));
}

struct ProgramFilesCase {
    std::optional<std::string> program_w6432;  // nothing: unset
    std::optional<std::string> program_files;
    std::string default_dir;
};

void PrintTo(const ProgramFilesCase& c, std::ostream* os) { *os << c.default_dir; }

class ProgramFilesFolder : public SetupInfoTest, public ::testing::WithParamInterface<ProgramFilesCase> {};

TEST_P(ProgramFilesFolder, ComesFromTheFirstUsableVariable) {
    // Each variable is either set or removed, so an unset case never sees the machine's own value.
    const auto apply = [this](std::string_view name, const std::optional<std::string>& value) {
        if (value) {
            set_environment(name, *value);
        } else {
            unset_environment(name);
        }
    };
    apply("ProgramW6432", GetParam().program_w6432);
    apply("ProgramFiles", GetParam().program_files);
    EXPECT_EQ(info_json(), expected("install", GetParam().default_dir, "null", false, "dark"));
}

// ProgramW6432 wins when usable. Ill-formed UTF-8 in a value skips to the next one, and with
// neither usable the default is C:\Program Files.
INSTANTIATE_TEST_SUITE_P(
    Variables, ProgramFilesFolder,
    ::testing::Values(ProgramFilesCase{R"(E:\Programs)", R"(D:\Apps)", R"(E:\Programs\Molvex)"},
                      ProgramFilesCase{std::nullopt, R"(D:\Apps)", R"(D:\Apps\Molvex)"},
                      ProgramFilesCase{"C:\\Pro\xFFgrams", R"(D:\Apps)", R"(D:\Apps\Molvex)"},
                      ProgramFilesCase{std::nullopt, std::nullopt, R"(C:\Program Files\Molvex)"},
                      ProgramFilesCase{std::nullopt, "D:\\\xC0pps", R"(C:\Program Files\Molvex)"},
                      // Plain concatenation: a trailing separator is not collapsed.
                      ProgramFilesCase{R"(E:\Programs\)", std::nullopt, R"(E:\Programs\\Molvex)"}));

TEST_F(SetupInfoTest, AnEarlierInstallationIsProposedWithItsVersion) {
    install_molvex_in(R"(C:\Apps\Molvex)");
    set_value(RegistryRoot::local_machine, uninstall_key, "InstallLocation", R"(C:\Apps\Molvex)");
    set_value(RegistryRoot::local_machine, uninstall_key, "DisplayVersion", "1.1.0");
    // The existing record carries the stored folder together with its DisplayVersion.
    EXPECT_EQ(info_json(), expected("install", R"(C:\Apps\Molvex)", R"({"dir":"C:\\Apps\\Molvex","version":"1.1.0"})",
                                    false, "dark"));
    // The entry wins in uninstall mode too.
    EXPECT_EQ(info_json(true), expected("uninstall", R"(C:\Apps\Molvex)",
                                        R"({"dir":"C:\\Apps\\Molvex","version":"1.1.0"})", false, "dark"));
}

TEST_F(SetupInfoTest, AnInstallLocationWithATrailingBackslashIsKeptAsStored) {
    install_molvex_in(R"(C:\Apps\Molvex)");
    set_value(RegistryRoot::local_machine, uninstall_key, "InstallLocation", R"(C:\Apps\Molvex\)");
    set_value(RegistryRoot::local_machine, uninstall_key, "DisplayVersion", "1.1.0");
    // InstallLocation is reported byte for byte, trailing backslash included, in both defaultDir
    // and existing.
    EXPECT_EQ(info_json(), expected("install", R"(C:\Apps\Molvex\)",
                                    R"({"dir":"C:\\Apps\\Molvex\\","version":"1.1.0"})", false, "dark"));
}

TEST_F(SetupInfoTest, AMissingDisplayVersionReadsAsEmpty) {
    // Adds drive D so the folder can be written on it.
    add_drive('D');
    install_molvex_in(R"(D:\Molvex)");
    set_value(RegistryRoot::local_machine, uninstall_key, "InstallLocation", R"(D:\Molvex)");
    EXPECT_EQ(info_json(), expected("install", R"(D:\Molvex)", R"({"dir":"D:\\Molvex","version":""})", false, "dark"));
}

TEST_F(SetupInfoTest, AnEntryThatNamesNoUsableInstallationCountsAsNone) {
    // Molvex.exe gone from the folder.
    set_value(RegistryRoot::local_machine, uninstall_key, "InstallLocation", R"(C:\Apps\Molvex)");
    set_value(RegistryRoot::local_machine, uninstall_key, "DisplayVersion", "1.1.0");
    // Each block changes one condition and expects the same record as a fresh machine.
    EXPECT_EQ(info_json(), expected("install", R"(C:\Program Files\Molvex)", "null", false, "dark"));

    // InstallLocation of another type than text.
    install_molvex_in(R"(C:\Apps\Molvex)");
    // A DWORD under the same name replaces the text value, so the location no longer reads as
    // text.
    ASSERT_TRUE(key(RegistryRoot::local_machine, uninstall_key).set_dword("InstallLocation", 1));
    EXPECT_EQ(info_json(), expected("install", R"(C:\Program Files\Molvex)", "null", false, "dark"));

    // No InstallLocation at all.
    ASSERT_TRUE(platform::delete_registry_tree(RegistryRoot::local_machine, uninstall_key));
    set_value(RegistryRoot::local_machine, uninstall_key, "DisplayVersion", "1.1.0");
    EXPECT_EQ(info_json(), expected("install", R"(C:\Program Files\Molvex)", "null", false, "dark"));
}

TEST_F(SetupInfoTest, ExpandableAndMultiStringLocationsAreTakenAsStored) {
    install_molvex_in(R"(C:\Apps\Molvex)");
    ASSERT_TRUE(key(RegistryRoot::local_machine, uninstall_key)
                    .write_value("InstallLocation", {platform::reg_type::REG_EXPAND_SZ, utf16_bytes(R"(C:\Apps\Molvex)")}));
    EXPECT_EQ(info_json(), expected("install", R"(C:\Apps\Molvex)", R"({"dir":"C:\\Apps\\Molvex","version":""})", false,
                                    "dark"));
    // Not expanded: no folder is named %SystemDrive%.
    ASSERT_TRUE(key(RegistryRoot::local_machine, uninstall_key)
                    .write_value("InstallLocation", {platform::reg_type::REG_EXPAND_SZ, utf16_bytes(R"(%SystemDrive%\Apps\Molvex)")}));
    EXPECT_EQ(info_json(), expected("install", R"(C:\Program Files\Molvex)", "null", false, "dark"));
}

TEST_F(SetupInfoTest, UninstallModeWithoutAnEntryProposesTheProgramsOwnFolder) {
    // The expected folder is the parent of this test binary's own path, because that binary is the
    // program asking in uninstall mode.
    const auto exe = platform::current_exe_path();
    ASSERT_TRUE(exe);
    const auto own = windows_paths::parent(*exe);
    ASSERT_TRUE(own);
    EXPECT_EQ(info_json(true), expected("uninstall", *own, "null", false, "dark"));
}

TEST_F(SetupInfoTest, RunningFollowsTheTaskListAndIsFalseWithoutTheTool) {
    start_molvex(R"(C:\Program Files\Molvex\Molvex.exe)");
    EXPECT_EQ(info_json(), expected("install", R"(C:\Program Files\Molvex)", "null", true, "dark"));
    // With the task-list tool removed, the check reports not running instead of failing the whole
    // record.
    remove_tree(R"(C:\Windows\System32\tasklist.exe)");
    EXPECT_EQ(info_json(), expected("install", R"(C:\Program Files\Molvex)", "null", false, "dark"));
}

struct ThemeCase {
    std::optional<std::string> saved;  // nothing: no value
    std::string theme;
};

void PrintTo(const ThemeCase& c, std::ostream* os) { *os << c.saved.value_or("(none)"); }

class SavedTheme : public SetupInfoTest, public ::testing::WithParamInterface<ThemeCase> {};

// Only exact lowercase light, system or dark pass through. A case change, a trailing space, an
// empty value or no value all fall back to dark.
TEST_P(SavedTheme, IsReportedOnlyWhenItIsAValidName) {
    if (GetParam().saved) set_value(RegistryRoot::current_user, R"(Software\Molvex)", "Theme", *GetParam().saved);
    EXPECT_EQ(info_json(), expected("install", R"(C:\Program Files\Molvex)", "null", false, GetParam().theme));
}

INSTANTIATE_TEST_SUITE_P(Values, SavedTheme,
                         ::testing::Values(ThemeCase{"light", "light"}, ThemeCase{"system", "system"},
                                           ThemeCase{"dark", "dark"}, ThemeCase{"Light", "dark"},
                                           ThemeCase{"blue", "dark"}, ThemeCase{"light ", "dark"}, ThemeCase{"", "dark"},
                                           ThemeCase{std::nullopt, "dark"}));

TEST_F(SetupInfoTest, AThemeValueOfAnotherTypeReadsAsDark) {
    // A DWORD Theme is not text, so the dark default applies.
    ASSERT_TRUE(key(RegistryRoot::current_user, R"(Software\Molvex)").set_dword("Theme", 1));
    EXPECT_EQ(info_json(), expected("install", R"(C:\Program Files\Molvex)", "null", false, "dark"));
}

struct SizeCase {
    std::string text;
    std::string json;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.text; }

class SizeMb : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeMb, RoundsToOneDecimalOrIsZeroWhenTheTextIsNoNumber) {
    EXPECT_EQ(json_number(size_mb(GetParam().text)), GetParam().json);
}

// Bytes are divided by 1048576 and rounded to one decimal, so 5133824 gives 4.896 and then 4.9.
// Text that does not parse entirely as a number gives 0, even with only a trailing space.
INSTANTIATE_TEST_SUITE_P(Texts, SizeMb,
                         ::testing::Values(SizeCase{"5133824", "4.9"}, SizeCase{"1048576", "1.0"}, SizeCase{"0", "0.0"},
                                           // 0.25 MiB: the half rounds away from zero.
                                           SizeCase{"262144", "0.3"}, SizeCase{"", "0.0"}, SizeCase{"abc", "0.0"},
                                           SizeCase{"5133824 ", "0.0"}, SizeCase{"51x", "0.0"}));

}  // namespace
}  // namespace molvex::app
