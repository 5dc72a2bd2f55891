// The end of the process on a failure the program does not handle.
#pragma once

#include <string_view>

namespace molvex::app {

// Writes the message as one line to standard error and ends the process at once with a
// failure status: nothing is unwound, no other thread is waited for.
[[noreturn]] void fatal_stop(std::string_view message);

}  // namespace molvex::app
