// Deleting the uninstaller, and its folder when empty, after the program has exited.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace molvex::setup {

// Set by a removal that succeeded; read once when the event loop has ended. Never cleared.
inline std::atomic<bool> self_delete_requested{false};

// The text cmd.exe runs: a pause of about two seconds, then the deletions.
std::string self_delete_command_text(std::string_view exe_path, std::string_view folder);

// The run-event handler: acts only for the exit event of an uninstall-mode process whose
// removal succeeded and whose file is uninstall.exe; starts a hidden, detached cmd.exe.
void schedule_self_delete(bool uninstall_mode, bool event_loop_exited);

}  // namespace molvex::setup
