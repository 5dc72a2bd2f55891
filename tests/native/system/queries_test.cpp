#include <gtest/gtest.h>

#include "machine_files.h"
#include "platform/process.h"
#include "system/queries.h"
#include "windows_paths/paths.h"

namespace molvex::system {
namespace {

// An empty subclass, so that these tests are named SystemQueries while reusing the fixture's SetUp
// and TearDown.
class SystemQueries : public testing::MachineFiles {};

TEST_F(SystemQueries, WindowsFolderAndSystemTools) {
    const struct {
        const char* system_root;  // nullptr: unset
        const char* tool;
    } cases[] = {
        {nullptr, R"(C:\Windows\System32\tasklist.exe)"},
        {R"(D:\WINNT)", R"(D:\WINNT\System32\tasklist.exe)"},
        {R"(D:\WINNT\)", R"(D:\WINNT\System32\tasklist.exe)"},
        // Only a full path counts: a relative one would start a tool beside the working folder.
        {"WINNT", R"(C:\Windows\System32\tasklist.exe)"},
        {R"(\WINNT)", R"(C:\Windows\System32\tasklist.exe)"},
    };
    // Each row overwrites SystemRoot from the row before. Only a full path is used, with any
    // trailing backslash dropped; an unset or relative value falls back to C:\Windows.
    for (const auto& c : cases) {
        if (c.system_root != nullptr) {
            set_environment("SystemRoot", c.system_root);
        } else {
            unset_environment("SystemRoot");
        }
        const platform::Command tool = system_tool("tasklist.exe");
        EXPECT_EQ(tool.program, c.tool);
        EXPECT_TRUE(tool.args.empty());
        EXPECT_EQ(tool.creation_flags, platform::creation_flags::CREATE_NO_WINDOW);
    }
}

TEST_F(SystemQueries, TaskListCommandLine) {
    platform::Command command = system_tool("tasklist.exe");
    command.args = {"/FI", "IMAGENAME eq Molvex.exe", "/NH"};
    // Only the program path and the argument that contains spaces are quoted; /FI and /NH stay
    // bare.
    EXPECT_EQ(platform::command_line(command),
              R"("C:\Windows\System32\tasklist.exe" /FI "IMAGENAME eq Molvex.exe" /NH)");
}

// The sleeper is named Molvex.exe at its path, and from then on the query sees it running.
TEST_F(SystemQueries, ProductRunningOnlyWhileMolvexRunsOnThisMachine) {
    EXPECT_FALSE(is_product_running());
    start_molvex(R"(C:\Program Files\Molvex\Molvex.exe)");
    EXPECT_TRUE(is_product_running());
}

// The image name matches whatever its letter case.
TEST_F(SystemQueries, ProductRunningMatchesAnyLetterCase) {
    start_molvex(R"(C:\Apps\MOLVEX.EXE)");
    EXPECT_TRUE(is_product_running());
}

// The process is still running, but with tasklist gone the query reports that nothing runs.
TEST_F(SystemQueries, ProductNotRunningWhenTaskListIsMissing) {
    start_molvex(R"(C:\Program Files\Molvex\Molvex.exe)");
    remove_tree(R"(C:\Windows\System32\tasklist.exe)");
    EXPECT_FALSE(is_product_running());
}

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
            EXPECT_EQ(windows_paths::join(c.path, product_folder_name), c.appended);
        }
    }
}

TEST(ThemeNames, ExactlyThreeValidNames) {
    for (const char* valid : {"dark", "light", "system"}) EXPECT_TRUE(is_valid_theme(valid)) << valid;
    for (const char* invalid : {"Dark", "dark ", "", "blue", "Light"}) EXPECT_FALSE(is_valid_theme(invalid)) << invalid;
}

}  // namespace
}  // namespace molvex::system
