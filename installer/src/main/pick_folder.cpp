/*
 * Runs the system folder dialog for the install location, starting it at an existing folder and
 * making sure the answer ends in the product folder.
 */
#include "main/pick_folder.h"

#include "main/json_text.h"
#include "platform/files.h"
#include "shell/call_args.h"
#include "windows_paths/paths.h"
#include "system/queries.h"

namespace molvex::app {

std::optional<std::string> dialog_start_folder(std::string_view current) {
    std::optional<std::string> candidate{current};
    // Walks upward until a directory exists, so a missing C:\Apps\Molvex starts the dialog at
    // C:\Apps; a file or absent path is skipped, and running out of parents gives no start folder.
    while (candidate) {
        const auto attributes = platform::file_attributes(*candidate);
        if (attributes && attributes->directory) return candidate;
        candidate = windows_paths::parent(*candidate);
    }
    return std::nullopt;
}

std::optional<std::string> pick_folder(shell::AppHandle& app, std::string_view current) {
    auto chosen = app.pick_folder({.title = std::string(folder_dialog_title), .start_folder = dialog_start_folder(current)});
    if (!chosen || system::ends_in_product_folder(*chosen)) return chosen;
    return windows_paths::join(*chosen, system::product_folder_name);
}

void answer_pick_folder(shell::CommandCall& call) {
    const auto current = shell::string_arg(call, "current");
    if (!current) return call.responder.reject_message(current.error());
    const auto folder = pick_folder(*call.app, *current);
    call.responder.resolve_json(folder ? json_string(*folder) : "null");
}

}  // namespace molvex::app
