// The running program's own file and the current user's shell folders.
#pragma once

#include <optional>
#include <string>

#include "platform/error.h"

namespace molvex::platform {

// Full Windows path of the running executable file, as the system gives it (a lone surrogate
// kept as utf16_to_wtf8 writes it).
Result<std::string> current_exe_path();

// The current user's desktop folder, or nothing when it cannot be determined.
std::optional<std::string> desktop_folder();

}  // namespace molvex::platform
