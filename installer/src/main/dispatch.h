// The application's one command handler: tells the page's five commands apart and answers
// each at once or in a task of its own.
#pragma once

#include "shell/shell.h"

namespace molvex::app {

// True when the name is one of the five, compared byte for byte; the call is then answered,
// before returning or by the task it started. False leaves the call to the shell.
bool dispatch_command(shell::CommandCall& call);

}  // namespace molvex::app
