/*
 * Checks run_on_new_thread. The work runs on a thread with at least the stack size asked for, and
 * the call returns only after the work has finished. A stack size that cannot be met makes the
 * start fail, and the work is never run.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <limits>

namespace molvex::platform {
namespace {

TEST(NewThread, RunsWithTheStackItWasGivenAndIsWaitedFor) {
    std::size_t stack = 0;
    const Status ran = run_on_new_thread(8u * 1024 * 1024, "app-context", [&] {
        pthread_attr_t attributes;
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
    });
    ASSERT_TRUE(ran);
    EXPECT_GE(stack, 8u * 1024 * 1024);
}

TEST(NewThread, ThreadThatCannotStartNeverRunsItsWork) {
    bool ran = false;
    // No thread can get half the address range as its stack, so creating this thread fails.
    const Status started = run_on_new_thread(std::numeric_limits<std::size_t>::max() / 2, "huge", [&] { ran = true; });
    ASSERT_FALSE(started);
    EXPECT_TRUE(error_text(started.error()).ends_with(")")) << error_text(started.error());
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace molvex::platform
