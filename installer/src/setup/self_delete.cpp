#include "setup/self_delete.h"

#include "platform/known_folders.h"
#include "platform/process.h"
#include "system/paths.h"
#include "system/queries.h"

namespace molvex::setup {

std::string self_delete_command_text(std::string_view exe_path, std::string_view folder) {
    std::string text = "ping 127.0.0.1 -n 3 > nul & del /f /q \"";
    text += exe_path;
    text += "\" & rmdir \"";
    text += folder;
    text += '"';
    return text;
}

void schedule_self_delete(bool uninstall_mode, bool event_loop_exited) {
    if (!event_loop_exited || !uninstall_mode) return;
    if (!self_delete_requested.load()) return;

    const auto exe = platform::current_exe_path();
    if (!exe) return;
    const auto folder = system::parent(*exe);
    const auto name = system::file_name(*exe);
    if (!folder || folder->empty() || !name || !system::is_uninstaller_name(*name)) return;

    platform::Command command;
    command.program = system::join(system::windows_dir(), "System32\\cmd.exe");
    command.args = {"/d", "/c"};
    // cmd.exe reads its command text as it stands; ordinary quoting would break the inner quotes.
    command.raw_tail = self_delete_command_text(*exe, *folder);
    command.working_dir = system::windows_dir();
    command.creation_flags = platform::creation_flags::CREATE_NO_WINDOW | platform::creation_flags::DETACHED_PROCESS;
    (void)platform::start_detached(command);
}

}  // namespace molvex::setup
