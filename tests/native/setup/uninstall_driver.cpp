// Runs one removal the way uninstall.exe does, from wherever this file was copied to, and prints
// each progress event and the outcome. With "--exit" it then hands the exit event to the
// self-delete handler, as the end of the event loop does.
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "setup/self_delete.h"
#include "setup/uninstall_worker.h"

int main(int argc, char** argv) {
    bool revert = false;
    bool exit_event = false;
    molvex::setup::UndoWait wait;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--revert") revert = true;
        if (arg == "--exit") exit_event = true;
        if (arg.starts_with("--undo-limit-ms=")) {
            wait.limit = std::chrono::milliseconds(std::stoi(std::string(arg.substr(16))));
        }
    }
    auto outcome = molvex::setup::perform_uninstall(
        [](std::string_view step, double progress) {
            std::printf("event %.*s %g\n", static_cast<int>(step.size()), step.data(), progress);
        },
        revert, wait);
    if (outcome) {
        std::printf("ok reverted=%d failures=%d\n", outcome->reverted ? 1 : 0, outcome->revert_failures);
    } else {
        std::printf("error %s\n", outcome.error().c_str());
    }
    if (exit_event) molvex::setup::schedule_self_delete(true, true);
    return 0;
}
