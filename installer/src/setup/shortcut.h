// Where Molvex's shortcuts lie, and writing one.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace molvex::setup {

struct ShortcutPaths {
    std::string start_menu;              // all users
    std::optional<std::string> desktop;  // the current user's; none when the desktop is unknown
};

ShortcutPaths shortcut_paths();

// Added to the link's path for the new link while it is written.
inline constexpr std::string_view temporary_link_suffix = ".new";

// Writes the link file under a new name and renames it over an existing one (read-only or not),
// and creates its folder first.
std::expected<void, std::string> create_shortcut(std::string_view target, std::string_view working_dir,
                                                 std::string_view link_path);

}  // namespace molvex::setup
