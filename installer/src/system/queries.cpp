/*
 * Answers small questions about the Windows system around the installer. It takes the Windows
 * folder from SystemRoot when that holds a drive or network path, builds commands for tools in its
 * System32 that open no console window, and asks tasklist whether the product's executable runs.
 * It also checks theme, folder and uninstaller names.
 */
#include "system/queries.h"

#include "platform/environment.h"
#include "platform/utf16.h"
#include "windows_paths/paths.h"
#include "system/unicode.h"

namespace molvex::system {

std::optional<std::string> full_path_from_environment(std::string_view variable) {
    platform::EnvVar value = platform::env_var(variable);
    // An unset variable or relative text gives nullopt, and windows_dir then uses its fixed
    // default.
    if (!value.is_set() || !windows_paths::is_drive_or_network_path(value.value)) return std::nullopt;
    return std::move(value.value);
}

std::string windows_dir() { return full_path_from_environment("SystemRoot").value_or("C:\\Windows"); }

platform::Command system_tool(std::string_view name) {
    platform::Command command;
    command.program = windows_paths::join(windows_paths::join(windows_dir(), "System32"), name);
    command.creation_flags = platform::creation_flags::CREATE_NO_WINDOW;
    return command;
}

bool is_product_running() {
    platform::Command command = system_tool("tasklist.exe");
    // /NH leaves out tasklist's column headings, and the filter keeps only processes with the
    // product's image name.
    command.args = {"/FI", "IMAGENAME eq " + std::string(product_exe_name), "/NH"};
    auto ran = platform::run_to_completion(command);
    if (!ran) return false;
    // Both sides are lower-cased before the search, so a listing in any letter case matches. When
    // run_to_completion yields nothing, the product reads as not running.
    return to_lower(platform::utf8_lossy(ran->standard_output)).find(to_lower(product_exe_name)) != std::string::npos;
}

bool is_valid_theme(std::string_view theme) {
    return theme == "dark" || theme == "light" || theme == "system";
}

bool ends_in_product_folder(std::string_view path) {
    std::vector<windows_paths::PathComponent> parts = windows_paths::components(path);
    return !parts.empty() && parts.back().kind == windows_paths::PathComponent::Kind::normal &&
           parts.back().text == product_folder_name;
}

bool is_uninstaller_name(std::string_view file_name) {
    return equal_ignoring_ascii_case(file_name, uninstaller_file_name);
}

}  // namespace molvex::system
