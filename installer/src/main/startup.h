// Start-up of the setup program: decide the mode, assemble the application, run its loop.
#pragma once

#include "shell/application_context.h"

namespace molvex::app {

// Runs the program with the given page files until its window has closed, then the process
// ends with code 0; any failure on the way is a fatal stop. Never returns.
[[noreturn]] void run_setup(const shell::PageTable& pages);

}  // namespace molvex::app
