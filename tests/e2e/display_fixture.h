// OnVirtualDisplay: a test on a freshly seeded stand-in machine with an Xvfb display of its own,
// and a folder of its own for the logs and screenshots it keeps.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "machine_files.h"
#include "xvfb_session.h"

namespace molvex::e2e {

class OnVirtualDisplay : public molvex::testing::MachineFiles {
protected:
    void SetUp() override {
        MachineFiles::SetUp();
        artifacts_ = fs::path(MOLVEX_E2E_ARTIFACTS) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(artifacts_);
        fs::create_directories(artifacts_);
        ASSERT_NO_FATAL_FAILURE(display_.start(artifacts_));
    }

    // Waits for the setup window to show while `running()` holds; "" when it never did.
    template <typename Running>
    std::string wait_for_window(Running running) const {
        using namespace std::chrono_literals;
        for (const auto until = std::chrono::steady_clock::now() + 90s;
             std::chrono::steady_clock::now() < until && running();) {
            if (const std::string found = display_.visible_setup_windows(); !found.empty()) {
                return found.substr(0, found.find('\n'));
            }
            std::this_thread::sleep_for(100ms);
        }
        return "";
    }

    fs::path artifacts_;
    VirtualDisplay display_;
};

}  // namespace molvex::e2e
