/*
 * Gathers the record the page reads at boot and writes it as JSON. Environment variables give the
 * Program Files folder, the machine registry gives an earlier installation, and the user registry
 * gives the saved theme. The embedded payload size gives the megabyte figure. Nothing is cached,
 * so each setup_info call reads everything again.
 */
#include "main/setup_info.h"

#include <charconv>
#include <cmath>

#include "config/identity.h"
#include "config/payload.h"
#include "main/json_text.h"
#include "main/mode.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/registry.h"
#include "setup/install_worker.h"
#include "setup/uninstall_registration.h"
#include "windows_paths/paths.h"
#include "system/queries.h"

namespace molvex::app {

namespace {

using platform::RegistryKey;
using platform::RegistryRoot;

std::string program_files_dir() {
    // ProgramW6432 is tried first because it names the native Program Files folder even from a
    // 32-bit process. Only a value that reports is_unicode is taken; otherwise the next name is
    // tried, then the fixed path.
    for (const auto name : {"ProgramW6432", "ProgramFiles"}) {
        if (auto var = platform::env_var(name); var.is_unicode()) return std::move(var.value);
    }
    return R"(C:\Program Files)";
}

std::optional<ExistingInstall> existing_install() {
    const auto key = RegistryKey::open(RegistryRoot::local_machine, setup::uninstall_key);
    if (!key) return std::nullopt;
    auto dir = key->read_text("InstallLocation");
    if (!dir) return std::nullopt;
    // A missing DisplayVersion still counts as an installation, with an empty version.
    auto version = key->read_text("DisplayVersion").value_or("");
    // An entry whose Molvex.exe is gone describes nothing that can be updated.
    if (!platform::file_attributes(windows_paths::join(*dir, system::product_exe_name))) return std::nullopt;
    return ExistingInstall{std::move(*dir), std::move(version)};
}

std::optional<std::string> own_folder() {
    const auto exe = platform::current_exe_path();
    if (!exe) return std::nullopt;
    return windows_paths::parent(*exe);
}

std::string saved_theme() {
    const auto key = RegistryKey::open(RegistryRoot::current_user, setup::settings_key);
    if (key) {
        // A missing key, a missing value, or a theme that is_valid_theme rejects all fall back to
        // "dark".
        if (auto theme = key->read_text(setup::theme_value); theme && system::is_valid_theme(*theme)) return std::move(*theme);
    }
    return "dark";
}

}  // namespace

double size_mb(std::string_view plain_size_text) {
    double size = 0.0;
    const char* end = plain_size_text.data() + plain_size_text.size();
    const auto [stop, error] = std::from_chars(plain_size_text.data(), end, size);
    // Only text that is wholly one number is accepted; anything else gives 0.
    if (error != std::errc{} || stop != end) return 0.0;
    // 0x1p-20 divides by 1048576. For example, 1600000 bytes gives 1.5259; times 10 that rounds to
    // 15, so the result is 1.5.
    return std::round(size * 0x1p-20 * 10.0) / 10.0;
}

SetupInfo read_setup_info(bool uninstall) {
    const std::string program_files = program_files_dir();
    auto existing = existing_install();
    const auto own = own_folder();

    // The proposed folder prefers an existing installation, then, when uninstalling, the folder
    // this program runs from, and otherwise Molvex under Program Files.
    std::string default_dir;
    if (existing) {
        default_dir = existing->dir;
    } else if (uninstall && own) {
        default_dir = *own;
    } else {
        default_dir = program_files + R"(\Molvex)";
    }

    return {
        .mode = std::string(mode_text(uninstall)),
        .version = std::string(config::version),
        .default_dir = std::move(default_dir),
        .existing = std::move(existing),
        .running = system::is_product_running(),
        .size_mb = size_mb(config::payload_plain_size_text()),
        .theme = saved_theme(),
    };
}

std::string to_json(const SetupInfo& info) {
    std::string existing = "null";
    if (info.existing) {
        existing = "{\"dir\":" + json_string(info.existing->dir) + ",\"version\":" + json_string(info.existing->version) + "}";
    }
    std::string json = "{\"mode\":" + json_string(info.mode);
    json += ",\"version\":" + json_string(info.version);
    json += ",\"defaultDir\":" + json_string(info.default_dir);
    json += ",\"existing\":" + existing;
    json.append(",\"running\":").append(json_bool(info.running));
    json += ",\"sizeMb\":" + json_number(info.size_mb);
    json += ",\"theme\":" + json_string(info.theme) + "}";
    return json;
}

void answer_setup_info(shell::CommandCall& call) { call.responder.resolve_json(to_json(read_setup_info(is_uninstall_mode()))); }

}  // namespace molvex::app
