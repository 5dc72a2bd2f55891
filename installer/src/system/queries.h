// Small system queries that the shell and the engine share.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace molvex::system {

inline constexpr std::string_view product_folder_name = "Molvex";
inline constexpr std::string_view product_exe_name = "Molvex.exe";

// The variable's value when it is a full path: a relative one would name a folder beside
// whatever the working folder is.
std::optional<std::string> full_path_from_environment(std::string_view variable);

// %SystemRoot% as it stands when it is a full path, else C:\Windows.
std::string windows_dir();

// <Windows>\System32\<name>, no arguments, CREATE_NO_WINDOW; nothing started.
platform::Command system_tool(std::string_view name);

// Whether tasklist reports a Molvex.exe process; false when the tool cannot start.
bool is_product_running();

bool is_valid_theme(std::string_view theme);

// The last component is a plain name equal to "Molvex", letter case significant.
bool ends_in_product_folder(std::string_view path);

inline constexpr std::string_view uninstaller_file_name = "uninstall.exe";

// The file name is uninstall.exe once ASCII A-Z are folded to lower case on both sides;
// no other character folds.
bool is_uninstaller_name(std::string_view file_name);

}  // namespace molvex::system
