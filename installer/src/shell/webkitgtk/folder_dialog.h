// The folder chooser of the folder-dialog plugin.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "shell/shell.h"

namespace molvex::shell::webkitgtk {

// Main thread. Shows a folder chooser without owner, so every other window stays usable, and
// calls done with the chosen folder's Windows path, or nothing, once it closes.
void show_folder_dialog(const FolderDialogOptions& options, std::function<void(std::optional<std::string>)> done);

}  // namespace molvex::shell::webkitgtk
