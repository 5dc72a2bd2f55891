// Waits of the tests, each with a deadline, so that a fault fails the test instead of hanging it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

#include "platform/error.h"
#include "platform/process.h"

namespace molvex::testing {

inline constexpr std::chrono::milliseconds wait_limit{10'000};

// Polls `done` every `pause` until it holds or the limit has passed; true when it held.
template <class Condition>
bool eventually(Condition done, std::chrono::milliseconds limit = wait_limit,
                std::chrono::milliseconds pause = std::chrono::milliseconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
    }
    return true;
}

// The process's exit code once it has ended; nothing, and a failure of the test, when it still
// runs at the limit or cannot be asked.
inline std::optional<std::uint32_t> exit_code_within(platform::Process& process,
                                                     std::chrono::milliseconds limit = wait_limit) {
    std::optional<std::uint32_t> code;
    bool failed = false;
    eventually(
        [&] {
            auto polled = process.try_wait();
            if (!polled) {
                ADD_FAILURE() << "polling the process failed: " << platform::error_text(polled.error());
                failed = true;
                return true;
            }
            code = *polled;
            return code.has_value();
        },
        limit);
    if (!code && !failed) ADD_FAILURE() << "the process still runs after " << limit.count() << " ms";
    return code;
}

}  // namespace molvex::testing
