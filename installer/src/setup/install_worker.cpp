#include "setup/install_worker.h"

#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/registry.h"
#include "setup/close_running.h"
#include "setup/self_delete.h"
#include "setup/shortcut.h"
#include "setup/uninstall_registration.h"
#include "windows_paths/paths.h"
#include "system/queries.h"
#include "system/real_location.h"
#include "system/unicode.h"

namespace molvex::setup {

// The key is named after the product, by the same name as its folder.
static_assert(settings_key.ends_with(std::string("\\") + std::string(system::product_folder_name)));
namespace {

using Failure = std::unexpected<std::string>;

Failure fail(std::string message) { return Failure(std::move(message)); }

// First a text comparison of the full forms, not by components: C:\Windows.old\Molvex lies
// "inside" C:\Windows too, and C:/Windows/./Molvex is C:\Windows\Molvex. Then where the folder
// really leads, since links, host roots and volume or device names reach the Windows folder
// under other texts.
bool inside_windows_folder(std::string_view full_folder) {
    const std::string windows = system::windows_dir();
    return system::to_lower(full_folder).starts_with(system::to_lower(windows_paths::full_form(windows))) ||
           system::really_lies_within(full_folder, windows);
}

// A folder already holding other things gets a Molvex folder of its own.
bool needs_own_folder(std::string_view folder) {
    auto attributes = platform::file_attributes(folder);
    if (!attributes || !attributes->directory) return false;
    auto entries = platform::list_directory(folder);
    if (!entries || entries->empty()) return false;
    if (platform::file_attributes(windows_paths::join(folder, system::product_exe_name))) return false;
    return !system::ends_in_product_folder(folder);
}

std::expected<void, std::string> store_theme(std::string_view theme) {
    auto key = platform::RegistryKey::create(platform::RegistryRoot::current_user, settings_key);
    if (!key) return fail("Could not save the theme: " + platform::error_text(key.error()));
    if (auto stored = key->set_string(theme_value, theme); !stored) {
        return fail("Could not save the theme: " + platform::error_text(stored.error()));
    }
    return {};
}

// The uninstaller is what the user needs to undo the install, so the old one stays until a whole
// copy, renamed by its open handle, takes its place.
std::expected<void, std::string> place_uninstaller(std::string_view folder) {
    auto own_path = platform::current_exe_path();
    if (!own_path) return fail(platform::error_text(own_path.error()));
    const std::string target = windows_paths::join(folder, system::uninstaller_file_name);
    if (windows_paths::same_path(*own_path, target)) return {};
    const auto failed = [](platform::OsError error) {
        return fail("Could not create the uninstaller: " + platform::error_text(error));
    };
    const std::string fresh = windows_paths::join(folder, temporary_uninstaller_name);
    auto copy = platform::copy_to_new_file(*own_path, fresh, platform::share::read);
    if (!copy) return failed(copy.error());
    if (auto renamed = copy->rename_to(target); !renamed) return failed(renamed.error());
    if (auto closed = copy->close(); !closed) return failed(closed.error());
    return {};
}

// Whatever an earlier run or anybody else left at a temporary name goes first, as itself (a
// folder with what it holds, a link never followed), so that it cannot stop this run half-way.
void remove_leftover(std::string_view folder, std::string_view name) {
    const std::string path = windows_paths::join(folder, name);
    if (!platform::delete_tree(path)) (void)platform::delete_file(path);
}

std::expected<void, std::string> write_shortcuts(std::string_view folder, std::string_view exe, bool desktop) {
    const ShortcutPaths links = shortcut_paths();
    if (auto created = create_shortcut(exe, folder, links.start_menu); !created) return created;
    if (!links.desktop) return {};
    if (desktop) return create_shortcut(exe, folder, *links.desktop);
    (void)platform::delete_file(*links.desktop);
    return {};
}

}  // namespace

std::expected<std::string, std::string> perform_install(const ProgressSink& progress, std::string_view dir,
                                                        std::string_view theme, bool desktop, const Payload& payload,
                                                        std::chrono::milliseconds chunk_pause) {
    const std::string chosen = system::trim_white_space(dir);
    // From here on the folder is the one Windows would open, so that no other spelling of it
    // passes the tests below and no ".." reaches the links and the registration.
    std::string folder = windows_paths::full_form(chosen);
    if (!windows_paths::is_absolute(chosen) || !windows_paths::has_parent(folder)) {
        return fail("Choose a full folder path, for example C:\\Program Files\\Molvex.");
    }
    if (inside_windows_folder(folder)) return fail("Molvex can't be installed inside the Windows folder.");
    if (needs_own_folder(folder)) folder = windows_paths::join(folder, system::product_folder_name);

    if (!system::is_valid_theme(theme)) return fail("Unknown theme");
    if (auto stored = store_theme(theme); !stored) return Failure(stored.error());

    progress("prepare", 0.02);
    close_running_product();

    if (auto created = platform::create_directories(folder); !created) {
        return fail("Could not create " + folder + ": " + platform::error_text(created.error()));
    }
    remove_leftover(folder, temporary_exe_name);
    remove_leftover(folder, temporary_uninstaller_name);
    auto extracted = extract_payload(progress, folder, payload, chunk_pause);
    if (!extracted) return Failure(extracted.error());
    const std::string exe = windows_paths::join(folder, system::product_exe_name);
    // Renamed by the open handle: the verified bytes are the ones that become Molvex.exe.
    if (auto replaced = extracted->rename_to(exe); !replaced) {
        return fail("Could not replace Molvex.exe (is it still open?): " + platform::error_text(replaced.error()));
    }
    if (auto closed = extracted->close(); !closed) {
        return fail("Could not write Molvex.exe: " + platform::error_text(closed.error()));
    }
    if (auto placed = place_uninstaller(folder); !placed) return Failure(placed.error());
    remove_earlier_parting_files(folder);

    progress("shortcuts", 0.86);
    if (auto linked = write_shortcuts(folder, exe, desktop); !linked) return Failure(linked.error());

    progress("register", 0.94);
    if (auto registered = register_uninstall(folder, exe, windows_paths::join(folder, system::uninstaller_file_name)); !registered) {
        return Failure(registered.error());
    }

    progress("done", 1.0);
    return folder;
}

}  // namespace molvex::setup
