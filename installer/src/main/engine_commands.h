// The two commands that hand their work to the install and uninstall engine.
#pragma once

#include "shell/shell.h"

namespace molvex::app {

// Task bodies: read the arguments, run the engine on the blocking pool, answer with its result.
void answer_run_install(shell::CommandCall& call);
void answer_run_uninstall(shell::CommandCall& call);

}  // namespace molvex::app
