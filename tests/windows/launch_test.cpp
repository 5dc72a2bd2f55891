// Opening Molvex after an installation and closing a running Molvex, on the real system calls:
// the stand-in Molvex runs until taskkill ends it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "main/launch_app.h"
#include "platform/files.h"
#include "file_writes.h"
#include "scratch.h"
#include "setup/close_running.h"
#include "system/queries.h"

namespace molvex::app {
namespace {

using LaunchAndClose = testing::Scratch;

// The first assertion keeps a product process that is already running from satisfying the later
// checks.
TEST_F(LaunchAndClose, MolvexOpenedFromItsFolderIsClosedBeforeItsFileIsTouched) {
    ASSERT_FALSE(system::is_product_running());
    const std::string dir = path("Program Files\\Molvex");
    ASSERT_TRUE(platform::create_directories(dir));
    ASSERT_TRUE(testing::copy_new(STANDIN_MOLVEX, dir + "\\Molvex.exe"));

    ASSERT_TRUE(launch_app(dir));
    bool running = false;
    // Polls up to 100 times at 50 ms apart, about five seconds, because launch_app can return
    // before the process is seen running.
    for (int i = 0; i < 100 && !running; ++i) {
        running = system::is_product_running();
        if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(running);

    const auto start = std::chrono::steady_clock::now();
    setup::close_running_product();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "it ends before the time limit";
    EXPECT_FALSE(system::is_product_running());
    // Windows does not let a running executable be deleted, so this also checks that the process
    // has ended.
    EXPECT_TRUE(platform::delete_file(dir + "\\Molvex.exe"));
}

// Only the message's shape is checked, its fixed prefix and a closing parenthesis, so the text
// between may vary with the system.
TEST_F(LaunchAndClose, AFolderWithoutMolvexCannotBeOpened) {
    const auto launched = launch_app(path("Nothing here"));
    ASSERT_FALSE(launched);
    EXPECT_TRUE(launched.error().starts_with("Could not open Molvex: ")) << launched.error();
    EXPECT_TRUE(launched.error().ends_with(")")) << launched.error();
}

}  // namespace
}  // namespace molvex::app
