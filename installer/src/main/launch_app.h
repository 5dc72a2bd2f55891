// Opening the installed Molvex from its folder.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/process.h"
#include "shell/shell.h"

namespace molvex::app {

// Molvex.exe in dir, started in dir itself, with no arguments or flags of its own.
platform::Command launch_command(std::string_view dir);

// Starts Molvex and lets it go; the failure sentence when it cannot start.
std::expected<void, std::string> launch_app(std::string_view dir);

// The command: reads "dir", answers null or the failure sentence.
void answer_launch_app(shell::CommandCall& call);

}  // namespace molvex::app
