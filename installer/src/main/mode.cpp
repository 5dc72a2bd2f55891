/*
 * Picks install or uninstall mode from the command line first, then from the running program's
 * file name.
 */
#include "main/mode.h"

#include <algorithm>

#include "platform/arguments.h"
#include "platform/known_folders.h"
#include "windows_paths/paths.h"
#include "system/queries.h"

namespace molvex::app {

bool has_uninstall_switch(std::span<const std::string> args) {
    return std::ranges::find(args, uninstall_switch) != args.end();
}

bool is_uninstall_mode() {
    if (has_uninstall_switch(platform::process_arguments())) return true;
    const auto exe = platform::current_exe_path();
    // Without a readable executable path, only the switch can select uninstall.
    if (!exe) return false;
    const auto name = windows_paths::file_name(*exe);
    return name && system::is_uninstaller_name(*name);
}

}  // namespace molvex::app
