/*
 * Places Molvex.lnk in the all-users Start Menu and, when the desktop is known, on the current
 * user's desktop. A link is written by creating its folder, checking the target, encoding the link
 * with shell_link_bytes and swapping it in through a temporary file.
 */
#include "setup/shortcut.h"

#include "platform/files.h"
#include "platform/known_folders.h"
#include "setup/shell_link.h"
#include "system/queries.h"
#include "windows_paths/paths.h"

namespace molvex::setup {
namespace {

constexpr std::string_view link_name = "Molvex.lnk";

std::string io_error(platform::OsError error) { return "io:" + platform::error_text(error); }

}  // namespace

ShortcutPaths shortcut_paths() {
    // When ProgramData cannot be read from the environment, C:\ProgramData is used.
    const std::string data_dir = system::full_path_from_environment("ProgramData").value_or("C:\\ProgramData");
    ShortcutPaths paths;
    paths.start_menu = windows_paths::join(windows_paths::join(data_dir, "Microsoft\\Windows\\Start Menu\\Programs"), link_name);
    if (auto desktop = platform::desktop_folder()) paths.desktop = windows_paths::join(*desktop, link_name);
    return paths;
}

std::expected<void, std::string> create_shortcut(std::string_view target, std::string_view working_dir,
                                                 std::string_view link_path) {
    // A folder that cannot be made shows up when the file is created.
    if (auto folder = windows_paths::parent(link_path); folder && !folder->empty()) {
        (void)platform::create_directories(*folder);
    }

    // The target must exist and resolve to a canonical path before anything is written. Its size
    // and canonical file name go into the link; a path with no file name gives an empty name.
    auto attributes = platform::file_attributes(target);
    if (!attributes) return std::unexpected("Could not create shortcut: " + io_error(attributes.error()));
    auto canonical = platform::canonical_path(target);
    if (!canonical) return std::unexpected("Could not create shortcut: " + io_error(canonical.error()));

    const auto content = shell_link_bytes({
        .target = std::string(target),
        .working_dir = std::string(working_dir),
        .relative_name = windows_paths::file_name(*canonical).value_or(""),
        .target_size = attributes->size,
    });

    auto fail_writing = [&](platform::OsError error) {
        return std::unexpected("Could not create shortcut " + std::string(link_path) + ": " + io_error(error));
    };
    // The old link stays until a whole new one, renamed by its open handle, takes its place; a new
    // one that cannot be finished goes again.
    const std::string fresh = std::string(link_path) + std::string(temporary_link_suffix);
    auto file = platform::create_for_writing(fresh, platform::share::read);
    if (!file) return fail_writing(file.error());
    platform::Status placed = file->write(content);
    // The rename is tried only after a complete write, so a failed write never replaces the old
    // link.
    if (placed) placed = file->rename_to(link_path);
    if (!placed) {
        (void)file->close();
        (void)platform::delete_file(fresh);
        return fail_writing(placed.error());
    }
    // A close failure is reported even though the rename has already put the new link in place.
    if (auto closed = file->close(); !closed) return fail_writing(closed.error());
    return {};
}

}  // namespace molvex::setup
