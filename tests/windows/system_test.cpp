// The shared system queries on Windows: the Windows folder and whether Molvex is running, seen
// through tasklist.exe in System32.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/environment.h"
#include "platform/process.h"
#include "scratch.h"
#include "system/queries.h"

namespace molvex::system {
namespace {

TEST(Win32SystemQueries, TheWindowsFolderIsSystemRoot) {
    const auto root = platform::env_var("SystemRoot");
    ASSERT_TRUE(root.is_unicode());
    EXPECT_EQ(windows_dir(), root.value);
    EXPECT_EQ(system_tool("tasklist.exe").program, root.value + "\\System32\\tasklist.exe");
}

using ProductRunning = testing::Scratch;

TEST_F(ProductRunning, WhileAMolvexProcessRuns) {
    EXPECT_FALSE(is_product_running());
    const std::string exe = path("Molvex.exe");
    ASSERT_TRUE(platform::copy_file(STANDIN_MOLVEX, exe));
    platform::Command command;
    command.program = exe;
    auto molvex = platform::start_process(command);
    ASSERT_TRUE(molvex);
    EXPECT_TRUE(is_product_running());
    ASSERT_TRUE(molvex->terminate(1));
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
        ended = molvex->try_wait().value_or(std::nullopt).has_value();
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(ended);
    EXPECT_FALSE(is_product_running());
}

}  // namespace
}  // namespace molvex::system
