/*
 * Runs one removal in a fixed order. It finds the folder from the running program, closes Molvex
 * and, when asked, has Molvex.exe undo its tweaks. It then deletes the shortcuts, the registry
 * entry and settings, the stored credential, Molvex.exe and earlier parting files, and after a
 * successful undo the per-user data folder. A failed undo or a Molvex.exe that cannot be deleted
 * ends the removal with a message; the other deletions ignore their results. Only when the
 * uninstall entry is gone does it set self_delete_requested, which the exit-time handler reads to
 * delete the uninstaller itself.
 */
#include "setup/uninstall_worker.h"

#include <thread>

#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "setup/close_running.h"
#include "setup/install_worker.h"
#include "setup/self_delete.h"
#include "setup/shortcut.h"
#include "setup/uninstall_registration.h"
#include "windows_paths/paths.h"
#include "system/queries.h"

namespace molvex::setup {
namespace {

using Clock = std::chrono::steady_clock;

bool exists(std::string_view path) { return platform::file_attributes(path).has_value(); }

// Has Molvex undo its tweaks; true once it ended with exit code 0.
std::expected<void, std::string> undo_tweaks(const std::string& product, const std::string& folder,
                                             const UndoWait& wait) {
    platform::Command command;
    command.program = product;
    command.args = {"--revert-all"};
    command.working_dir = folder;
    auto process = platform::start_process(command);
    if (!process) return std::unexpected("Could not undo tweaks: " + platform::error_text(process.error()));

    // The exit state is checked before the deadline, so a run that ends during the last sleep
    // still counts. With the default 180 s limit and 200 ms poll, that is about 900 checks before
    // the run is stopped with exit code 1.
    const auto deadline = Clock::now() + wait.limit;
    for (;;) {
        auto state = process->try_wait();
        // A failure to query the process is returned as the bare system text.
        if (!state) return std::unexpected(platform::error_text(state.error()));
        if (*state) {
            if (**state == 0) return {};
            return std::unexpected(undo_failure_text(**state));
        }
        if (Clock::now() > deadline) {
            (void)process->terminate(1);
            return std::unexpected(
                "Undoing tweaks took too long. Open Molvex and use Safety > Undo everything, then run the "
                "uninstaller again.");
        }
        std::this_thread::sleep_for(wait.poll);
    }
}

// Removes the stored session credential with cmdkey. Its result is ignored, so a credential that
// was never stored does not fail the removal.
void remove_credential() {
    platform::Command cmdkey = system::system_tool("cmdkey.exe");
    cmdkey.args = {"/delete:" + std::string(credential_target)};
    (void)platform::run_to_completion(cmdkey);
}

}  // namespace

std::string undo_failure_text(std::uint32_t exit_code) {
    // Molvex reports the number of tweaks it could not undo as its exit code.
    const auto failures = static_cast<std::int32_t>(exit_code);
    return std::to_string(failures) + (failures == 1 ? " tweak" : " tweaks") +
           " could not be undone, so Molvex was left installed. Open Molvex, go to Safety and use Undo "
           "everything to see why.";
}

std::expected<UninstallOutcome, std::string> perform_uninstall(const ProgressSink& progress, bool revert,
                                                               const UndoWait& wait) {
    // Without a path to the running program, or with a path that has no parent, nothing is
    // touched.
    const auto exe = platform::current_exe_path();
    const auto folder = exe ? windows_paths::parent(*exe) : std::nullopt;
    if (!folder || folder->empty()) return std::unexpected("Could not find the Molvex folder");
    const std::string product = windows_paths::join(*folder, system::product_exe_name);

    progress("prepare", 0.05);
    // Molvex is closed before its undo run and before any file or key is deleted.
    close_running_product();

    UninstallOutcome outcome;
    // A missing Molvex.exe skips the undo instead of failing. A failed undo returns before
    // anything is deleted, which leaves Molvex installed.
    if (revert && exists(product)) {
        progress("revert", 0.15);
        if (auto undone = undo_tweaks(product, *folder, wait); !undone) return std::unexpected(undone.error());
        outcome.reverted = true;
    }

    progress("files", 0.6);
    const ShortcutPaths links = shortcut_paths();
    (void)platform::delete_file(links.start_menu);
    if (links.desktop) (void)platform::delete_file(*links.desktop);

    // An entry that is there and stays names this uninstaller, which then must stay too, or the
    // entry could never be removed from the system's list.
    const auto entry_deleted = platform::delete_registry_tree(platform::RegistryRoot::local_machine, uninstall_key);
    // A key that was already absent counts as deleted; any other failure keeps the uninstaller.
    const bool entry_stays = !entry_deleted && entry_deleted.error().code != platform::win32::ERROR_FILE_NOT_FOUND;
    (void)platform::delete_registry_tree(platform::RegistryRoot::current_user, settings_key);
    remove_credential();

    if (exists(product)) {
        // This failure returns after the shortcuts, entry, settings and credential are already
        // gone, and without requesting the self-delete.
        if (auto removed = platform::delete_file(product); !removed) {
            return std::unexpected("Could not remove Molvex.exe: " + platform::error_text(removed.error()));
        }
    }
    remove_earlier_parting_files(*folder);

    // Per-user data under LOCALAPPDATA is deleted only after a successful undo, so a removal
    // without undo keeps it.
    if (outcome.reverted) {
        if (const auto local = system::full_path_from_environment("LOCALAPPDATA")) {
            (void)platform::delete_tree(windows_paths::join(*local, system::product_folder_name));
        }
    }

    if (!entry_stays) self_delete_requested.store(true);
    progress("done", 1.0);
    return outcome;
}

}  // namespace molvex::setup
