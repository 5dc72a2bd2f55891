// Ending a running Molvex before its executable is replaced or deleted.
#pragma once

#include <chrono>

namespace molvex::setup {

inline constexpr std::chrono::milliseconds close_wait_limit{5000};
inline constexpr std::chrono::milliseconds close_poll_interval{150};

// Ends every Molvex.exe by force and waits, up to the limit after taskkill has finished, for it
// to be gone. Reports nothing: a Molvex still running shows up in the caller's next step.
void close_running_product();

}  // namespace molvex::setup
