// Molvex's entry in Windows' list of installed programs.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace molvex::setup {

// HKEY_LOCAL_MACHINE, 64-bit view.
inline constexpr std::string_view uninstall_key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Molvex";

// Both give the bare system error text on failure.
std::expected<void, std::string> set_registry_string(platform::RegistryKey& key, std::string_view name,
                                                     std::string_view text);
std::expected<void, std::string> set_registry_dword(platform::RegistryKey& key, std::string_view name,
                                                    std::uint32_t value);

// How register_uninstall writes each value: through the two setters above. Tests derive from
// it to make one write fail.
class UninstallValueWriter {
public:
    virtual ~UninstallValueWriter() = default;
    virtual std::expected<void, std::string> set_string(platform::RegistryKey& key, std::string_view name,
                                                        std::string_view text) const {
        return set_registry_string(key, name, text);
    }
    virtual std::expected<void, std::string> set_dword(platform::RegistryKey& key, std::string_view name,
                                                       std::uint32_t value) const {
        return set_registry_dword(key, name, value);
    }
};

// The plain size in bytes shifted right by 9; a text that is not all digits counts as 0.
std::uint32_t estimated_size(std::string_view plain_size_text);

// Creates or opens the entry and writes its ten values in order; the first failing write ends it.
std::expected<void, std::string> register_uninstall(std::string_view folder, std::string_view exe,
                                                    std::string_view uninstaller,
                                                    const UninstallValueWriter& writer = UninstallValueWriter{});

}  // namespace molvex::setup
