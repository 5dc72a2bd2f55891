// molvex-machine seed <folder>: creates or refreshes a stand-in Windows machine in <folder>.
#include <cstdio>
#include <string_view>

#include "platform/error.h"
#include "platform/standin/machine.h"

int main(int argc, char** argv) {
    // Exactly two arguments are accepted, the verb "seed" and the folder.
    if (argc != 3 || std::string_view(argv[1]) != "seed") {
        std::fprintf(stderr, "usage: molvex-machine seed <folder>\n");
        // Exit code 2 marks a usage error and 1 a failed seeding; 0 means the machine was seeded.
        return 2;
    }
    // MOLVEX_MACHINE_TOOLS is a value defined at build time and passed through unchanged.
    if (const auto seeded = molvex::platform::standin::seed_machine(argv[2], MOLVEX_MACHINE_TOOLS); !seeded) {
        std::fprintf(stderr, "molvex-machine: could not seed %s: %s\n", argv[2],
                     molvex::platform::error_text(seeded.error()).c_str());
        return 1;
    }
    return 0;
}
