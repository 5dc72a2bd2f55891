#include "setup/self_delete.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/hex.h"
#include "platform/known_folders.h"
#include "windows_paths/paths.h"
#include "system/queries.h"
#include "system/unicode.h"

namespace molvex::setup {

namespace {

// Every text between two neighbouring "%" signs: the names a "%NAME%" in the text could expand.
std::vector<std::string> names_between_percent_signs(std::string_view text) {
    std::vector<std::string> names;
    for (auto at = text.find('%'); at != std::string_view::npos;) {
        const auto next = text.find('%', at + 1);
        if (next == std::string_view::npos) break;
        if (next > at + 1) names.emplace_back(text.substr(at + 1, next - at - 1));
        at = next;
    }
    return names;
}

// Variable names compare without regard to letter case; ours are ASCII.
bool is_our_variable(std::string_view name) {
    return system::equal_ignoring_ascii_case(name, self_delete_file_variable) ||
           system::equal_ignoring_ascii_case(name, self_delete_folder_variable);
}

constexpr std::string_view parting_prefix = "uninstall-";
constexpr std::string_view parting_suffix = ".old";
constexpr std::size_t parting_digits = 16;

// A fresh name for the exiting uninstaller in its folder.
std::string parting_name() {
    // Random, so that nobody can have put an entry there before; hex, so that cmd.exe reads
    // nothing in it.
    std::random_device random;
    const std::uint64_t draw = (std::uint64_t{random()} << 32) | random();
    std::string name(parting_prefix);
    for (int shift = 60; shift >= 0; shift -= 4) name += platform::hex_digit(static_cast<unsigned>(draw >> shift));
    return name + std::string(parting_suffix);
}

}  // namespace

bool is_parting_name(std::string_view name) {
    if (name.size() != parting_prefix.size() + parting_digits + parting_suffix.size()) return false;
    const auto digits = name.substr(parting_prefix.size(), parting_digits);
    return system::equal_ignoring_ascii_case(name.substr(0, parting_prefix.size()), parting_prefix) &&
           system::equal_ignoring_ascii_case(name.substr(name.size() - parting_suffix.size()), parting_suffix) &&
           std::ranges::all_of(digits, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

void remove_earlier_parting_files(std::string_view folder) {
    const auto names = platform::list_directory(folder);
    if (!names) return;
    for (const auto& name : *names) {
        if (is_parting_name(name)) (void)platform::delete_file(windows_paths::join(folder, name));
    }
}

platform::Command self_delete_command(std::string_view exe_path, std::string_view folder) {
    platform::Command command = system::system_tool("cmd.exe");
    // "/v:off": with delayed expansion on for the machine, a "!" in a path would expand as well.
    command.args = {"/d", "/v:off", "/c"};
    // cmd.exe reads its command text as it stands; ordinary quoting would break the inner quotes.
    command.raw_tail = "ping 127.0.0.1 -n 3 > nul & del /f /q \"%" + std::string(self_delete_file_variable) +
                       "%*\" & rmdir \"%" + std::string(self_delete_folder_variable) + "%\"";
    command.environment = {{std::string(self_delete_file_variable), std::string(exe_path)},
                           {std::string(self_delete_folder_variable), std::string(folder)}};
    // Some cmd.exe builds (Wine's among them) expand the line a second time, where a "%NAME%" in
    // the path would expand. Each name the path could hold is set to its own "%NAME%", which that
    // pass gives back unchanged; a variable also outranks cmd's own ERRORLEVEL, CD or RANDOM.
    for (const auto& name : names_between_percent_signs(exe_path)) {
        // A name holding "=" cannot be a variable's; one holding ":" is a variable with an edit.
        if (name.find_first_of("=:") == std::string::npos && !is_our_variable(name)) {
            command.environment.emplace_back(name, "%" + name + "%");
        }
    }
    command.working_dir = system::windows_dir();
    command.creation_flags = platform::creation_flags::CREATE_NO_WINDOW | platform::creation_flags::DETACHED_PROCESS;
    return command;
}

void schedule_self_delete(bool uninstall_mode, bool event_loop_exited, const platform::RunningImage* own_file) {
    if (!event_loop_exited || !uninstall_mode) return;
    if (!self_delete_requested.load() || !own_file) return;

    const auto exe = platform::current_exe_path();
    if (!exe) return;
    const auto folder = windows_paths::parent(*exe);
    const auto name = windows_paths::file_name(*exe);
    if (!folder || folder->empty() || !name || !system::is_uninstaller_name(*name)) return;
    // Under a name of its own, the exiting uninstaller is all that the delayed delete can reach:
    // an uninstall.exe that an install puts in place meanwhile keeps its name. A move that fails,
    // also because the name holds another file by now, schedules nothing.
    const std::string parting = windows_paths::join(*folder, parting_name());
    if (!own_file->move_to_new_name(*exe, parting)) return;
    if (!platform::start_detached(self_delete_command(parting, *folder))) {
        (void)own_file->move_to_new_name(parting, *exe);
    }
}

}  // namespace molvex::setup
