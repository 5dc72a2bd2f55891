/*
 * Tests env_var against a machine that supplies default Windows variables, which host variables of
 * the same name in any letter case override. EnvVar keeps apart a variable that is unset and one
 * whose text was not valid Unicode. desktop_folder and current_exe_path are checked as well.
 */
#include <gtest/gtest.h>

#include "machine_files.h"
#include "platform/environment.h"
#include "platform/known_folders.h"

namespace molvex::platform {
namespace {

using Environment = testing::MachineFiles;

TEST_F(Environment, TheMachineSuppliesWindowsVariablesAndTheHostOverridesThem) {
    EXPECT_EQ(env_var("SystemRoot").value, "C:\\Windows");
    EXPECT_EQ(env_var("SYSTEMROOT").value, "C:\\Windows") << "names match in any letter case";
    EXPECT_EQ(env_var("LOCALAPPDATA").value, "C:\\Users\\user\\AppData\\Local");

    set_environment("systemroot", "D:\\WINNT");
    EXPECT_EQ(env_var("SystemRoot").value, "D:\\WINNT");
    EXPECT_TRUE(env_var("SystemRoot").is_unicode());
}

TEST_F(Environment, UnsetAndNotUnicodeAreToldApart) {
    unset_environment("ProgramData");
    EXPECT_FALSE(env_var("ProgramData").is_set()) << "an empty host variable hides the machine's value";
    EXPECT_FALSE(env_var("MOLVEX_NO_SUCH_VARIABLE").is_set());

    set_environment("MOLVEX_BAD_TEXT", "C:\\A\xFFZ");
    const EnvVar bad = env_var("MOLVEX_BAD_TEXT");
    EXPECT_TRUE(bad.is_set());
    EXPECT_FALSE(bad.is_unicode());
    // The byte that is not UTF-8 comes back replaced, so value stays printable text while
    // is_unicode reports the loss.
    EXPECT_EQ(bad.value, "C:\\A\xEF\xBF\xBDZ");
}

TEST_F(Environment, TheDesktopIsTheProfilesDesktopFolderWhileItExists) {
    EXPECT_EQ(desktop_folder(), "C:\\Users\\user\\Desktop");
    remove_tree("C:\\Users\\user\\Desktop");
    // With the folder gone the result is empty rather than a path to nothing; without USERPROFILE
    // there is no profile to build it from either.
    EXPECT_EQ(desktop_folder(), std::nullopt);
    unset_environment("USERPROFILE");
    EXPECT_EQ(desktop_folder(), std::nullopt);
}

TEST_F(Environment, TheProgramsOwnPathIsItsWindowsName) {
    auto own = current_exe_path();
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->starts_with("Z:\\")) << *own;
    EXPECT_TRUE(own->ends_with("\\platform_tests")) << *own;
}

}  // namespace
}  // namespace molvex::platform
