// Prints the mode this process runs in, so tests can start it under any name and arguments.
#include <cstdio>

#include "main/mode.h"

int main() {
    const auto mode = molvex::app::mode_text(molvex::app::is_uninstall_mode());
    std::fwrite(mode.data(), 1, mode.size(), stdout);
}
