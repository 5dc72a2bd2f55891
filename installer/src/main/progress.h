// Progress of an installation or removal, sent to the page as "setup-progress" events.
#pragma once

#include <string>
#include <string_view>

#include "shell/shell.h"

namespace molvex::app {

inline constexpr std::string_view progress_event = "setup-progress";

// {"step":…,"progress":…}
std::string progress_json(std::string_view step, double progress);

// Queues the event to the page and returns at once; a failed delivery is dropped.
void emit_progress(shell::AppHandle& app, std::string_view step, double progress);

}  // namespace molvex::app
