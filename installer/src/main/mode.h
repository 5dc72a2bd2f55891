// The process's job, install or uninstall, decided from inputs that never change while it runs.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace molvex::app {

inline constexpr std::string_view uninstall_switch = "--uninstall";

// True for uninstall: the switch among the process's arguments, or the program's file named
// uninstall.exe. Every call in a process gives the same answer.
bool is_uninstall_mode();

// Any argument, the program as invoked included, equal to the switch exactly.
bool has_uninstall_switch(std::span<const std::string> args);

inline std::string_view mode_text(bool uninstall) { return uninstall ? "uninstall" : "install"; }

}  // namespace molvex::app
