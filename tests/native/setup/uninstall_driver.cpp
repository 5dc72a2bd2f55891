// Runs one removal the way uninstall.exe does, from wherever this file was copied to, and prints
// each progress event and the outcome. With "--exit" it then hands the exit event to the
// self-delete handler, as the end of the event loop does; with "--exit-when-gone=<path>" too, but
// only once nothing is at that path, as a window the person closes later.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/files.h"
#include "platform/running_image.h"
#include "setup/self_delete.h"
#include "setup/uninstall_worker.h"

int main(int argc, char** argv) {
    const auto own_file = molvex::platform::RunningImage::identify();
    bool revert = false;
    bool exit_event = false;
    std::optional<std::string> exit_when_gone;
    molvex::setup::UndoWait wait;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--revert") revert = true;
        if (arg == "--exit") exit_event = true;
        if (arg.starts_with("--exit-when-gone=")) exit_when_gone = std::string(arg.substr(17));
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
    std::fflush(stdout);
    if (exit_when_gone) {
        while (molvex::platform::file_attributes(*exit_when_gone)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        exit_event = true;
    }
    if (exit_event) molvex::setup::schedule_self_delete(true, true, own_file ? &*own_file : nullptr);
    return 0;
}
