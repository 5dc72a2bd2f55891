// Deleting the uninstaller, and its folder when empty, after the program has exited.
#pragma once

#include <atomic>
#include <string_view>

#include "platform/process.h"

namespace molvex::setup {

// Set by a removal that succeeded; read once when the event loop has ended. Never cleared.
inline std::atomic<bool> self_delete_requested{false};

// The two paths reach cmd.exe as variables of its own environment, so each is expanded once and
// never read as command text: a folder named %NAME% stays that folder.
inline constexpr std::string_view self_delete_file_variable = "MOLVEX_SELF_DELETE_FILE";
inline constexpr std::string_view self_delete_folder_variable = "MOLVEX_SELF_DELETE_FOLDER";

// The hidden, detached cmd.exe that pauses about two seconds, then deletes the file and removes
// its folder when that is empty.
platform::Command self_delete_command(std::string_view exe_path, std::string_view folder);

// The run-event handler: acts only for the exit event of an uninstall-mode process whose
// removal succeeded and whose file is uninstall.exe. That file moves to a parting name, which
// the command deletes; when the command cannot start, it moves back.
void schedule_self_delete(bool uninstall_mode, bool event_loop_exited);

}  // namespace molvex::setup
