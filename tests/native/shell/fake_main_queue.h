// The main-thread queue of the shell's tests: work posted from any thread runs when the test's
// thread, which plays the main thread, calls run_all.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "shell/page_bridge.h"

namespace molvex::shell {

class FakeMainQueue final : public MainQueue {
public:
    void post(std::function<void()> work) override {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    // Runs what was posted, including what that work posts in turn, until nothing is left.
    void run_all() {
        for (;;) {
            std::function<void()> next;
            {
                std::lock_guard lock(mutex_);
                if (work_.empty()) return;
                next = std::move(work_.front());
                work_.pop_front();
            }
            next();
        }
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> work_;
};

}  // namespace molvex::shell
