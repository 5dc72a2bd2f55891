/*
 * Writes Molvex's entry in the installed-programs list under HKEY_LOCAL_MACHINE.
 * register_uninstall creates or opens the key and passes each value to an UninstallValueWriter.
 * The writer's default methods call the two setters here, which turn a failed Status into its
 * system error text.
 */
#include "system/queries.h"
#include "setup/uninstall_registration.h"

#include <charconv>

#include "config/identity.h"
#include "config/payload.h"

namespace molvex::setup {

// The key is named after the product, by the same name as its folder.
static_assert(uninstall_key.ends_with(std::string("\\") + std::string(system::product_folder_name)));
namespace {

// Keeps only the error's text and drops its code, so every setter failure reaches callers as a
// plain message.
std::expected<void, std::string> as_text(platform::Status status) {
    if (!status) return std::unexpected(platform::error_text(status.error()));
    return {};
}

}  // namespace

std::expected<void, std::string> set_registry_string(platform::RegistryKey& key, std::string_view name,
                                                     std::string_view text) {
    return as_text(key.set_string(name, text));
}

std::expected<void, std::string> set_registry_dword(platform::RegistryKey& key, std::string_view name,
                                                    std::uint32_t value) {
    return as_text(key.set_dword(name, value));
}

// The size becomes units of 512 bytes, so "1048576" gives 2048. If the text is empty, holds any
// non-digit or sign, or is past 64 bits, from_chars fails or stops early, and 0 is written.
std::uint32_t estimated_size(std::string_view plain_size_text) {
    std::uint64_t bytes = 0;
    auto [end, ec] = std::from_chars(plain_size_text.data(), plain_size_text.data() + plain_size_text.size(), bytes);
    if (ec != std::errc() || end != plain_size_text.data() + plain_size_text.size()) return 0;
    return static_cast<std::uint32_t>(bytes >> 9);
}

std::expected<void, std::string> register_uninstall(std::string_view folder, std::string_view exe,
                                                    std::string_view uninstaller, const UninstallValueWriter& writer) {
    auto key = platform::RegistryKey::create(platform::RegistryRoot::local_machine, uninstall_key);
    // Only a failure to create or open the key gets this prefix. A failed value write is returned
    // exactly as the writer gave it.
    if (!key) return std::unexpected("Could not register Molvex with Windows: " + platform::error_text(key.error()));

    const std::string uninstall_command = "\"" + std::string(uninstaller) + "\" --uninstall";
    const std::pair<std::string_view, std::string_view> strings[] = {
        {"DisplayName", "Molvex"},
        {"DisplayVersion", config::version},
        {"Publisher", "Molvex"},
        {"DisplayIcon", exe},
        {"InstallLocation", folder},
        {"UninstallString", uninstall_command},
        {"URLInfoAbout", config::about_url},
    };
    for (const auto& [name, text] : strings) {
        // Values already written stay when a later write fails; nothing is rolled back.
        if (auto wrote = writer.set_string(*key, name, text); !wrote) return wrote;
    }
    const std::pair<std::string_view, std::uint32_t> numbers[] = {
        {"NoModify", 1},
        {"NoRepair", 1},
        {"EstimatedSize", estimated_size(config::payload_plain_size_text())},
    };
    for (const auto& [name, value] : numbers) {
        if (auto wrote = writer.set_dword(*key, name, value); !wrote) return wrote;
    }
    return {};
}

}  // namespace molvex::setup
