// The run-event handler until the engine's removal of the uninstaller at exit exists.
#pragma once

#include "shell/shell.h"

namespace molvex::app {

// Does nothing yet; start-up already hands it every run event with the mode.
void schedule_self_delete(bool uninstall_mode, shell::RunEvent event);

}  // namespace molvex::app
