// Named arguments of a page call, read alike by the shell's own commands and the program's, with
// one message for an argument that is missing or of another JSON type.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace molvex::shell {

// "invalid args `KEY` for command `COMMAND`: REASON".
std::string invalid_args_message(std::string_view command, std::string_view key, std::string_view reason);

// The reason for a value that is not of the JSON type named `expected`: "expected a string, found null".
std::string mismatch_reason(std::string_view expected, const Json& found);

// The argument `key` of `args`, or the message naming it and `command`.
std::expected<std::string, std::string> string_arg(const Json& args, std::string_view key, std::string_view command);
std::expected<bool, std::string> bool_arg(const Json& args, std::string_view key, std::string_view command);
std::expected<long long, std::string> integer_arg(const Json& args, std::string_view key, std::string_view command);

// The same for the arguments of a call to the program's command handler.
std::expected<std::string, std::string> string_arg(const CommandCall& call, std::string_view key);
std::expected<bool, std::string> bool_arg(const CommandCall& call, std::string_view key);

}  // namespace molvex::shell
