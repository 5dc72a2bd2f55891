// Stand-in taskkill.exe: /IM <name> ends every process of this machine with that image name;
// /F ends them by force, without it they are asked to close.
#include <signal.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/standin/machine.h"

using molvex::platform::standin::same_name;

int main(int argc, char** argv) {
    std::optional<std::string> image;
    bool force = false;
    // A later /IM replaces an earlier one. An /IM with no name after it, or any unknown word, ends
    // the run with status 1.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (same_name(arg, "/F")) {
            force = true;
        } else if (same_name(arg, "/IM") && i + 1 < argc) {
            image = argv[++i];
        } else {
            std::fprintf(stderr, "ERROR: Invalid argument/option - '%s'.\r\nType \"TASKKILL /?\" for usage.\r\n", argv[i]);
            return 1;
        }
    }
    if (!image) {
        std::fprintf(stderr, "ERROR: Invalid syntax. Neither /FI nor /PID nor /IM were specified.\r\n");
        return 1;
    }

    // Every process with a matching image name gets a signal. A failure on one process does not
    // stop the rest, but it sets status to 1.
    bool found = false;
    int status = 0;
    for (const auto& process : molvex::platform::standin::machine_processes()) {
        if (!same_name(process.image_name, *image)) continue;
        found = true;
        // /F sends SIGKILL, which cannot be caught. Without /F the process gets SIGTERM, which it
        // may handle or ignore.
        if (::kill(process.pid, force ? SIGKILL : SIGTERM) != 0) {
            std::fprintf(stderr, "ERROR: The process with PID %d could not be terminated.\r\nReason: Access is denied.\r\n",
                         process.pid);
            status = 1;
        } else if (force) {
            std::printf("SUCCESS: The process \"%s\" with PID %d has been terminated.\r\n", process.image_name.c_str(),
                        process.pid);
        } else {
            std::printf("SUCCESS: Sent termination signal to the process \"%s\" with PID %d.\r\n",
                        process.image_name.c_str(), process.pid);
        }
    }
    // Exit status 128 marks "no matching process", which is kept apart from status 1 for bad
    // arguments or failed signals.
    if (!found) {
        std::fprintf(stderr, "ERROR: The process \"%s\" not found.\r\n", image->c_str());
        return 128;
    }
    return status;
}
