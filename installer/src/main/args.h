// Named arguments of a page call, read with the shell's argument message on failure.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace molvex::app {

// The message: "invalid args `KEY` for command `NAME`: REASON".
std::expected<std::string, std::string> string_arg(const shell::CommandCall& call, std::string_view key);
std::expected<bool, std::string> bool_arg(const shell::CommandCall& call, std::string_view key);

}  // namespace molvex::app
