/*
 * Tests close_running_product on the machine fixture, which starts Molvex processes at given paths
 * and counts runs of named tools. Each test registers the tools to count before the call and reads
 * the counts afterwards. The checks fix how many list and kill runs one close makes in three
 * cases: with no Molvex running, with several running, and with one that cannot be ended.
 */
#include "setup/close_running.h"

#include <gtest/gtest.h>

#include "machine_files.h"
#include "system/queries.h"

namespace molvex::setup {
namespace {

constexpr std::string_view molvex_exe = "C:\\Program Files\\Molvex\\Molvex.exe";

using CloseRunningProduct = testing::MachineFiles;

TEST_F(CloseRunningProduct, WhenMolvexIsNotRunningChecksOnceAndStartsNothing) {
    count_tool_runs("tasklist.exe");
    count_tool_runs("taskkill.exe");
    close_running_product();
    EXPECT_EQ(tool_runs("tasklist.exe"), 1);
    EXPECT_EQ(tool_runs("taskkill.exe"), 0);
}

TEST_F(CloseRunningProduct, EndsEveryRunningMolvex) {
    start_molvex(molvex_exe);
    start_molvex("C:\\Other\\Molvex.exe");
    ASSERT_TRUE(system::is_product_running());
    count_tool_runs("taskkill.exe");
    close_running_product();
    EXPECT_FALSE(system::is_product_running());
    EXPECT_EQ(tool_runs("taskkill.exe"), 1);
}

TEST_F(CloseRunningProduct, GivesUpSilentlyWhenMolvexOutlastsTheWait) {
    start_molvex(molvex_exe);
    // With taskkill turned into a no-op the process stays, so the close keeps polling until its
    // limit and then returns without an error.
    replace_tool_with_no_op("taskkill.exe");
    count_tool_runs("tasklist.exe");
    close_running_product();
    EXPECT_TRUE(system::is_product_running());
    // One check before taskkill, then one every poll interval until the limit has passed.
    EXPECT_GE(tool_runs("tasklist.exe"), 3);
}

}  // namespace
}  // namespace molvex::setup
