#include "main/mode.h"

#include <algorithm>

#include "platform/arguments.h"
#include "platform/known_folders.h"
#include "system/paths.h"

namespace molvex::app {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool has_uninstall_switch(std::span<const std::string> args) {
    return std::ranges::find(args, uninstall_switch) != args.end();
}

bool is_uninstaller_name(std::string_view file_name) {
    // Only ASCII letters fold, so a match is byte for byte after folding.
    return std::ranges::equal(file_name, uninstaller_file_name,
                              [](char a, char b) { return ascii_lower(a) == ascii_lower(b); });
}

bool is_uninstall_mode() {
    if (has_uninstall_switch(platform::process_arguments())) return true;
    const auto exe = platform::current_exe_path();
    if (!exe) return false;
    const auto name = system::file_name(*exe);
    return name && is_uninstaller_name(*name);
}

}  // namespace molvex::app
