// Deleting the uninstaller, and its folder when empty, after the program has exited.
#pragma once

#include <atomic>
#include <string_view>

#include "platform/process.h"
#include "platform/running_image.h"

namespace molvex::setup {

// Set by a removal that succeeded; read once when the event loop has ended. Never cleared.
inline std::atomic<bool> self_delete_requested{false};

// The two paths reach cmd.exe as variables of its own environment, so each is expanded once and
// never read as command text: a folder named %NAME% stays that folder.
inline constexpr std::string_view self_delete_file_variable = "MOLVEX_SELF_DELETE_FILE";
inline constexpr std::string_view self_delete_folder_variable = "MOLVEX_SELF_DELETE_FOLDER";

// The hidden, detached cmd.exe that pauses about two seconds, then deletes the file and removes
// its folder when that is empty. The file is named as a pattern, which del matches against files
// only: whatever is put at its name meanwhile (a folder, a link or junction to one) is passed over
// and keeps what it holds, where a plain name of a folder would have del empty it.
platform::Command self_delete_command(std::string_view exe_path, std::string_view folder);

// Whether the name is one the exiting uninstaller moves its file to: "uninstall-", sixteen
// hexadecimal digits, ".old" (ASCII letter case ignored, as Windows compares names).
bool is_parting_name(std::string_view name);

// Deletes the parting files that earlier uninstallers left in the folder, each as itself; one
// whose program still runs stays for its own delayed delete.
void remove_earlier_parting_files(std::string_view folder);

// The run-event handler: acts only for the exit event of an uninstall-mode process whose
// removal succeeded and whose file is uninstall.exe. That file, as identified at start-up
// (`own_file`), moves to a parting name, which the command deletes; an uninstall.exe put in place
// since then is another file, which keeps its name, and then nothing is deleted. When the
// command cannot start, the file moves back. Without `own_file` nothing is deleted.
void schedule_self_delete(bool uninstall_mode, bool event_loop_exited, const platform::RunningImage* own_file);

}  // namespace molvex::setup
