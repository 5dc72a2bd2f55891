// The two commands that hand their work to the install and uninstall engine.
#pragma once

#include <string>

#include "setup/uninstall_worker.h"
#include "shell/shell.h"

namespace molvex::app {

// Task bodies: read the arguments, run the engine on the blocking pool, answer with its result.
void answer_run_install(shell::CommandCall& call);
void answer_run_uninstall(shell::CommandCall& call);

// {"reverted":…,"revertFailures":…}
std::string uninstall_result_json(const setup::UninstallOutcome& outcome);

}  // namespace molvex::app
