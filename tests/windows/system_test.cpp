// The shared system queries on Windows: the Windows folder and whether Molvex is running, seen
// through tasklist.exe in System32.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/environment.h"
#include "platform/process.h"
#include "file_writes.h"
#include "scratch.h"
#include "win32_calls.h"
#include "system/queries.h"

namespace molvex::system {
namespace {

TEST(Win32SystemQueries, TheWindowsFolderIsSystemRoot) {
    const auto root = platform::env_var("SystemRoot");
    // Only a value that converted to Unicode without loss can be compared exactly with
    // windows_dir.
    ASSERT_TRUE(root.is_unicode());
    EXPECT_EQ(windows_dir(), root.value);
    // System tools are resolved as SystemRoot\System32\<name>.
    EXPECT_EQ(system_tool("tasklist.exe").program, root.value + "\\System32\\tasklist.exe");
}

TEST(Win32SystemTools, CmdkeyDeletesAStoredCredential) {
    ASSERT_TRUE(testing::store_credential("session.Molvex"));
    platform::Command cmdkey = system_tool("cmdkey.exe");
    cmdkey.args = {"/delete:session.Molvex"};
    auto deleted = platform::run_to_completion(cmdkey);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->exit_code, 0u) << deleted->standard_output;
    EXPECT_FALSE(testing::has_credential("session.Molvex"));

    // A second delete of the same target fails with a nonzero exit code and cmdkey's "Element not
    // found." message.
    auto again = platform::run_to_completion(cmdkey);
    ASSERT_TRUE(again);
    EXPECT_NE(again->exit_code, 0u);
    EXPECT_NE(again->standard_output.find("Element not found."), std::string::npos) << again->standard_output;
}

using ProductRunning = testing::Scratch;

TEST_F(ProductRunning, WhileAMolvexProcessRuns) {
    EXPECT_FALSE(is_product_running());
    const std::string exe = path("Molvex.exe");
    ASSERT_TRUE(testing::copy_new(STANDIN_MOLVEX, exe));
    platform::Command command;
    command.program = exe;
    auto molvex = platform::start_process(command);
    ASSERT_TRUE(molvex);
    EXPECT_TRUE(is_product_running());
    // Termination is asynchronous, so the loop below polls up to 100 times at 50 ms, about five
    // seconds, before checking again.
    ASSERT_TRUE(molvex->terminate(1));
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
        // A failed wait query counts as not yet ended.
        ended = molvex->try_wait().value_or(std::nullopt).has_value();
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(ended);
    EXPECT_FALSE(is_product_running());
}

}  // namespace
}  // namespace molvex::system
