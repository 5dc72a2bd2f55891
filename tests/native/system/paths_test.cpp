/*
 * Table tests of the Windows path rules from system/paths.h: whether a path is full and has a
 * parent, its full form, its components, parent and file name, join, same_path, the product folder
 * rule and the valid theme names. Each case is checked on its own and streams its path into the
 * failure message, so one failing row does not hide the others.
 */
#include <gtest/gtest.h>

#include "system/paths.h"
#include "system/queries.h"

namespace molvex::system {
namespace {

// The expected is_absolute and has_parent results for one path.
struct PathCase {
    const char* path;
    bool absolute;
    bool has_parent;
};

// "C:" and "C:Molvex" are drive-relative, and "\Molvex" has a root but no drive, so none of them
// is absolute. A server and share count as a root, so "\\server\share" has a parent only once a
// folder follows it. Device paths are absolute, but "\\.\PhysicalDrive0" has nothing above it.
TEST(WindowsPaths, FullPathRules) {
    const PathCase cases[] = {
        {R"(C:\Program Files\Molvex)", true, true},
        {R"(C:/Program Files/Molvex)", true, true},
        {R"(D:\Windows\Molvex)", true, true},
        {R"(C:\)", true, false},
        {R"(C:/)", true, false},
        {R"(C:\.)", true, false},
        {"C:", false, false},
        {"C:Molvex", false, true},
        {R"(\Molvex)", false, true},
        {R"(Program Files\Molvex)", false, true},
        {"", false, false},
        {R"(\\server\share\folder)", true, true},
        {R"(\\server\share)", true, false},
        {R"(\\server\share\)", true, false},
        {R"(\\?\C:\Molvex)", true, true},
        {R"(\\?\UNC\server\share\Molvex)", true, true},
        {R"(\\.\PhysicalDrive0)", true, false},
        {R"(\\.\pipe\Molvex)", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_absolute(c.path), c.absolute) << c.path;
        EXPECT_EQ(has_parent(c.path), c.has_parent) << c.path;
    }
}

// Separators become single backslashes, a trailing one is dropped except at a root, "." is
// removed, and ".." removes the previous component but never climbs above the root
// ("C:\..\..\Windows" gives "C:\Windows"). Trailing dots and spaces are stripped from each
// component ("Windows. " gives "Windows", "..." disappears), letter case is kept, and a "\\?\" or
// "\\.\" in front of a drive is dropped. A network root keeps its backslash:
// "\\server\share\..\.." gives "\\server\share\".
TEST(WindowsPaths, FullFormResolvesAsWindowsOpensThePath) {
    const struct {
        const char* path;
        const char* full;
    } cases[] = {
        {R"(C:\Program Files\Molvex)", R"(C:\Program Files\Molvex)"},
        {R"(C:/Program Files/Molvex)", R"(C:\Program Files\Molvex)"},
        {R"(C:\\Program Files\\\Molvex)", R"(C:\Program Files\Molvex)"},
        {R"(C:\Program Files\Molvex\)", R"(C:\Program Files\Molvex)"},
        {R"(C:\Windows\)", R"(C:\Windows)"},
        {R"(C:\.\Windows\.\Molvex\.)", R"(C:\Windows\Molvex)"},
        {R"(C:\Program Files\..\Windows\Molvex)", R"(C:\Windows\Molvex)"},
        {R"(C:\..\..\Windows)", R"(C:\Windows)"},
        {R"(C:\Apps\..)", R"(C:\)"},
        {R"(C:\)", R"(C:\)"},
        {R"(C:\Windows. \Molvex..)", R"(C:\Windows\Molvex)"},
        {R"(C:\Windows\...)", R"(C:\Windows)"},
        {R"(c:\apps)", R"(c:\apps)"},
        {R"(\\?\C:\Windows\Molvex2)", R"(C:\Windows\Molvex2)"},
        {R"(\\.\C:\Windows\Molvex)", R"(C:\Windows\Molvex)"},
        {R"(\\?\UNC\server\share\Molvex)", R"(\\server\share\Molvex)"},
        {R"(//server/share//Apps/../Molvex/)", R"(\\server\share\Molvex)"},
        {R"(\\server\share\..\..)", R"(\\server\share\)"},
        // Not drive or network paths: left as they are.
        {R"(\\.\pipe\Molvex)", R"(\\.\pipe\Molvex)"},
        {R"(Apps\..\Molvex)", R"(Apps\..\Molvex)"},
        {"C:Molvex", "C:Molvex"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(full_form(c.path), c.full) << c.path;
}

// Only a drive letter with a root, or a server with a share, qualifies; "\\server" alone, a
// drive-relative path and a device pipe do not.
TEST(WindowsPaths, DriveOrNetworkPaths) {
    for (const char* yes : {R"(C:\Users\user\AppData\Local)", "C:/", R"(\\server\share)", R"(\\?\C:\Data)",
                            R"(\\?\UNC\server\share\x)"}) {
        EXPECT_TRUE(is_drive_or_network_path(yes)) << yes;
    }
    for (const char* no : {"", "AppData", R"(AppData\Local)", "C:", "C:AppData", R"(\AppData)", R"(\\server)",
                           R"(\\server\)", R"(\\.\pipe\x)"}) {
        EXPECT_FALSE(is_drive_or_network_path(no)) << no;
    }
}

// Doubled separators and "." are dropped, ".." is kept as its own parent component rather than
// resolved, and a trailing separator adds nothing; a server and share form a single prefix
// component.
TEST(WindowsPaths, ComponentsFollowWindowsSplitting) {
    using K = PathComponent::Kind;
    EXPECT_EQ(components(R"(C:\\Apps//Molvex\.\..\x\)"),
              (std::vector<PathComponent>{{K::prefix, "C:"},
                                          {K::root, "\\"},
                                          {K::normal, "Apps"},
                                          {K::normal, "Molvex"},
                                          {K::parent, ".."},
                                          {K::normal, "x"}}));
    EXPECT_EQ(components(R"(\\server\share\dir)"),
              (std::vector<PathComponent>{{K::prefix, R"(\\server\share)"}, {K::root, "\\"}, {K::normal, "dir"}}));
    EXPECT_EQ(components("rel"), (std::vector<PathComponent>{{K::normal, "rel"}}));
    EXPECT_TRUE(components("").empty());
}

// The split is done on the text only: for "C:\a\.." the parent is "C:\a" and there is no file
// name. A trailing separator is ignored, and a drive root or a bare share has neither a parent nor
// a file name.
TEST(WindowsPaths, ParentAndFileName) {
    const struct {
        const char* path;
        std::optional<std::string> parent;
        std::optional<std::string> name;
    } cases[] = {
        {R"(C:\Program Files\Molvex\uninstall.exe)", R"(C:\Program Files\Molvex)", "uninstall.exe"},
        {R"(C:\Program Files\Molvex\)", R"(C:\Program Files)", "Molvex"},
        {R"(C:\Molvex)", R"(C:\)", "Molvex"},
        {R"(C:\)", std::nullopt, std::nullopt},
        {R"(\\server\share)", std::nullopt, std::nullopt},
        {R"(\\server\share\x.exe)", R"(\\server\share\)", "x.exe"},
        {"", std::nullopt, std::nullopt},
        {R"(C:\a\..)", R"(C:\a)", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parent(c.path), c.parent) << c.path;
        EXPECT_EQ(file_name(c.path), c.name) << c.path;
    }
}

// A backslash is added only when the base does not already end in a separator, so "C:/Apps/" keeps
// its forward slash. "D:" becomes "D:\Molvex" rather than the drive-relative "D:Molvex", and an
// empty base gives the name alone.
TEST(WindowsPaths, JoinAddsNoDoubledSeparator) {
    EXPECT_EQ(join(R"(C:\Program Files\Molvex)", "Molvex.exe"), R"(C:\Program Files\Molvex\Molvex.exe)");
    EXPECT_EQ(join(R"(C:\Program Files\Molvex\)", "Molvex.exe"), R"(C:\Program Files\Molvex\Molvex.exe)");
    EXPECT_EQ(join("C:/Apps/", "Molvex.exe"), "C:/Apps/Molvex.exe");
    EXPECT_EQ(join("D:", "Molvex"), R"(D:\Molvex)");
    EXPECT_EQ(join("", "Molvex.exe"), "Molvex.exe");
}

TEST(WindowsPaths, SamePathByComponents) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {R"(C:\Program Files\Molvex\uninstall.exe)", R"(c:/Program Files//Molvex/./uninstall.exe)", true},
        {R"(C:\Program Files\Molvex\uninstall.exe)", R"(C:\Program Files\Molvex\uninstall.exe\)", true},
        {R"(C:\Program Files\Molvex\uninstall.exe)", R"(C:\Program Files\molvex\uninstall.exe)", false},
        {R"(C:\Program Files\Molvex\uninstall.exe)", R"(C:\Program Files\Molvex\Uninstall.exe)", false},
        {R"(C:\Molvex\uninstall.exe)", R"(D:\Molvex\uninstall.exe)", false},
        {R"(C:\Molvex\x\..\uninstall.exe)", R"(C:\Molvex\uninstall.exe)", false},
        {R"(\\srv\share\uninstall.exe)", R"(//srv/share/uninstall.exe)", true},
    };
    for (const auto& c : cases) EXPECT_EQ(same_path(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

// The last component, after "." is skipped, must equal product_folder_name exactly, so a wrong
// case, a suffix, a ".." or an empty path fails. appended gives the expected join result for the
// rows that fail, and nullptr skips that check.
TEST(ProductFolderRule, LastComponentMustBeMolvexExactly) {
    const struct {
        const char* path;
        bool product;
        const char* appended;
    } cases[] = {
        {R"(C:\Program Files\Molvex)", true, nullptr},
        {R"(C:\Program Files\Molvex\)", true, nullptr},
        {R"(C:\Apps\Molvex\.)", true, nullptr},
        {R"(C:\Program Files\molvex)", false, R"(C:\Program Files\molvex\Molvex)"},
        {R"(C:\Apps\Molvex.old)", false, R"(C:\Apps\Molvex.old\Molvex)"},
        {R"(D:\)", false, R"(D:\Molvex)"},
        {R"(C:\Molvex\..)", false, nullptr},
        {"", false, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ends_in_product_folder(c.path), c.product) << c.path;
        if (c.appended != nullptr) {
            EXPECT_EQ(join(c.path, product_folder_name), c.appended);
        }
    }
}

// The match is exact and case-sensitive, with no trimming: "dark " and "Dark" are both rejected.
TEST(ThemeNames, ExactlyThreeValidNames) {
    for (const char* valid : {"dark", "light", "system"}) EXPECT_TRUE(is_valid_theme(valid)) << valid;
    for (const char* invalid : {"Dark", "dark ", "", "blue", "Light"}) EXPECT_FALSE(is_valid_theme(invalid)) << invalid;
}

}  // namespace
}  // namespace molvex::system
