// Choosing the install folder with the system's folder dialog.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace molvex::app {

inline constexpr std::string_view folder_dialog_title = "Choose where to install Molvex";

// The nearest existing folder at or above current; nothing when there is none.
std::optional<std::string> dialog_start_folder(std::string_view current);

// The chosen folder ending in Molvex, or nothing when the dialog was cancelled.
std::optional<std::string> pick_folder(shell::AppHandle& app, std::string_view current);

// The command's task body: reads "current", answers the folder text or null.
void answer_pick_folder(shell::CommandCall& call);

}  // namespace molvex::app
