#include "setup/self_delete.h"

#include <string>

#include "platform/known_folders.h"
#include "system/paths.h"
#include "system/queries.h"

namespace molvex::setup {

platform::Command self_delete_command(std::string_view exe_path, std::string_view folder) {
    platform::Command command;
    command.program = system::join(system::windows_dir(), "System32\\cmd.exe");
    // "/v:off": with delayed expansion on for the machine, a "!" in a path would expand as well.
    command.args = {"/d", "/v:off", "/c"};
    // cmd.exe reads its command text as it stands; ordinary quoting would break the inner quotes.
    command.raw_tail = "ping 127.0.0.1 -n 3 > nul & del /f /q \"%" + std::string(self_delete_file_variable) +
                       "%\" & rmdir \"%" + std::string(self_delete_folder_variable) + "%\"";
    command.environment = {{std::string(self_delete_file_variable), std::string(exe_path)},
                           {std::string(self_delete_folder_variable), std::string(folder)}};
    command.working_dir = system::windows_dir();
    command.creation_flags = platform::creation_flags::CREATE_NO_WINDOW | platform::creation_flags::DETACHED_PROCESS;
    return command;
}

void schedule_self_delete(bool uninstall_mode, bool event_loop_exited) {
    if (!event_loop_exited || !uninstall_mode) return;
    if (!self_delete_requested.load()) return;

    const auto exe = platform::current_exe_path();
    if (!exe) return;
    const auto folder = system::parent(*exe);
    const auto name = system::file_name(*exe);
    if (!folder || folder->empty() || !name || !system::is_uninstaller_name(*name)) return;
    (void)platform::start_detached(self_delete_command(*exe, *folder));
}

}  // namespace molvex::setup
