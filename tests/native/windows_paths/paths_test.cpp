/*
 * Table tests of the windows_paths library: how a prefix is classified and how long it is,
 * verbatim spellings, full form, components, parent and file name, join and same_path. Compared
 * with the system path tests, it adds prefix_of, is_verbatim, verbatim() and the rule that the
 * "UNC" marker in a verbatim path may be written in any letter case.
 */
#include <gtest/gtest.h>

#include "windows_paths/paths.h"

namespace molvex::windows_paths {
namespace {

// The expected is_absolute and has_parent results for one path.
struct PathCase {
    const char* path;
    bool absolute;
    bool has_parent;
};

// Drive-relative paths ("C:", "C:Molvex") and paths rooted without a drive ("\Molvex") are not
// absolute. A bare share such as "\\server\share" or a device name such as "\\.\PhysicalDrive0"
// has no parent.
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

TEST(WindowsPaths, VerbatimUncInEveryCaseSpelling) {
    for (const char* marker : {"UNC", "unc", "Unc", "uNc", "unC"}) {
        const std::string share = std::string(R"(\\?\)") + marker + R"(\server\share)";
        const std::string file = share + R"(\Molvex\x.exe)";
        SCOPED_TRACE(share);
        const Prefix prefix = prefix_of(file);
        EXPECT_EQ(prefix.kind, Prefix::Kind::verbatim_unc);
        EXPECT_EQ(prefix.length, share.size());
        EXPECT_EQ(prefix.server, "server");
        EXPECT_EQ(prefix.share, "share");
        EXPECT_EQ(components(share).size(), 2u);
        EXPECT_EQ(components(file).size(), 4u);
        EXPECT_FALSE(has_parent(share));
        EXPECT_EQ(parent(share), std::nullopt);
        EXPECT_EQ(parent(file), share + R"(\Molvex)");
        EXPECT_TRUE(is_absolute(share));
        EXPECT_TRUE(is_drive_or_network_path(file));
        EXPECT_EQ(full_form(file), R"(\\server\share\Molvex\x.exe)");
        EXPECT_TRUE(same_path(file, R"(\\?\UNC\server\share\Molvex\x.exe)"));
    }
}

// Lengths count the characters of the prefix: "\\server\share" is 2+6+1+5 = 14, and forward
// slashes give the same 14. "\\?\UNC\server\share" is 4+3+1+6+1+5 = 20, and "\\?\C:" is 6.
// "\\?\UNCx" is not a UNC marker, so it is plain verbatim up to the next backslash, 8 characters,
// as "\\?\Volume{1}" is 13. A drive behind "\\.\" stays a device prefix of 6.
TEST(WindowsPaths, PrefixKinds) {
    using K = Prefix::Kind;
    const struct {
        const char* path;
        K kind;
        std::size_t length;
    } cases[] = {
        {R"(C:\Molvex)", K::drive, 2},
        {"c:", K::drive, 2},
        {R"(\\server\share\Molvex)", K::unc, 14},
        {R"(//server/share)", K::unc, 14},
        {R"(\\?\C:\Molvex)", K::verbatim_drive, 6},
        {R"(\\?\UNC\server\share\Molvex)", K::verbatim_unc, 20},
        {R"(\\?\UNCx\server)", K::verbatim, 8},
        {R"(\\?\Volume{1}\Molvex)", K::verbatim, 13},
        {R"(\\.\pipe\Molvex)", K::device, 8},
        {R"(\\.\C:\Molvex)", K::device, 6},
        {R"(Molvex\x)", K::none, 0},
        {R"(\Molvex)", K::none, 0},
        {"", K::none, 0},
    };
    for (const auto& c : cases) {
        const Prefix prefix = prefix_of(c.path);
        EXPECT_EQ(prefix.kind, c.kind) << c.path;
        EXPECT_EQ(prefix.length, c.length) << c.path;
    }
}

// Only the exact backslash spelling "\\?\" is verbatim; forward-slash or mixed spellings and
// "\\.\" are not. verbatim() puts "\\?\" in front of a drive path and turns "\\server" into
// "\\?\UNC\server".
TEST(WindowsPaths, VerbatimOnlyInBackslashes) {
    for (const char* yes : {R"(\\?\C:\Molvex)", R"(\\?\UNC\server\share)", R"(\\?\Volume{1}\)"}) {
        EXPECT_TRUE(is_verbatim(yes)) << yes;
    }
    for (const char* no : {"//?/C:/Molvex", R"(\\?/C:\Molvex)", R"(/\?\C:\Molvex)", R"(\\.\C:\Molvex)", R"(\\?)", "",
                           R"(C:\Molvex)"}) {
        EXPECT_FALSE(is_verbatim(no)) << no;
    }
    EXPECT_EQ(verbatim(R"(C:\Program Files\Molvex)"), R"(\\?\C:\Program Files\Molvex)");
    EXPECT_EQ(verbatim(R"(\\server\share\Molvex)"), R"(\\?\UNC\server\share\Molvex)");
    EXPECT_EQ(verbatim(R"(\\server\share)"), R"(\\?\UNC\server\share)");
}

// Full form collapses separators and trailing separators, drops "." and stray trailing dots and
// spaces, and resolves ".." without climbing above the drive or share root. A verbatim or device
// prefix in front of a drive is removed; device pipes and relative paths are returned unchanged.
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

// A drive letter with a root, or a server with a share, is required in plain or verbatim form.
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

// ".." stays as a parent component, "." and empty components vanish, and "\\server\share" is a
// single prefix component.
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

// The parent is found from the text, so "C:\a\.." has parent "C:\a" and no file name; a root or a
// bare share has neither.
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

// The backslash is added only when missing, and "D:" gets one so that the result is not
// drive-relative.
TEST(WindowsPaths, JoinAddsNoDoubledSeparator) {
    EXPECT_EQ(join(R"(C:\Program Files\Molvex)", "Molvex.exe"), R"(C:\Program Files\Molvex\Molvex.exe)");
    EXPECT_EQ(join(R"(C:\Program Files\Molvex\)", "Molvex.exe"), R"(C:\Program Files\Molvex\Molvex.exe)");
    EXPECT_EQ(join("C:/Apps/", "Molvex.exe"), "C:/Apps/Molvex.exe");
    EXPECT_EQ(join("D:", "Molvex"), R"(D:\Molvex)");
    EXPECT_EQ(join("", "Molvex.exe"), "Molvex.exe");
}

// Beyond the plain cases, a verbatim drive letter or "UNC" marker matches in any case. A verbatim
// network path still differs from the same path in plain spelling, because the two prefixes are of
// different kinds.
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
        {R"(\\?\c:\Molvex)", R"(\\?\C:\Molvex)", true},
        {R"(\\?\unc\srv\share\x)", R"(\\?\UNC\srv\share\x)", true},
        {R"(\\?\UNC\srv\share\x)", R"(\\srv\share\x)", false},
    };
    for (const auto& c : cases) EXPECT_EQ(same_path(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace molvex::windows_paths
