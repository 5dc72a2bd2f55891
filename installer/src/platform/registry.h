// The Windows registry: keys under HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, 64-bit view.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace molvex::platform {

enum class RegistryRoot { local_machine, current_user };

namespace reg_type {
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;
inline constexpr std::uint32_t REG_QWORD = 11;
}  // namespace reg_type

struct RegistryValue {
    std::uint32_t type = 0;
    std::vector<std::byte> data;  // as stored: UTF-16LE for the string types
};

// An open registry key. Move-only; closes on destruction.
class RegistryKey {
public:
    class Impl;
    explicit RegistryKey(std::unique_ptr<Impl> impl);
    RegistryKey(RegistryKey&&) noexcept;
    RegistryKey& operator=(RegistryKey&&) noexcept;
    ~RegistryKey();

    // Opens an existing key for reading (KEY_READ).
    static Result<RegistryKey> open(RegistryRoot root, std::string_view subkey);
    // Opens the key for reading and writing, creating it and its parents when missing
    // (non-volatile, default security, KEY_READ | KEY_WRITE).
    static Result<RegistryKey> create(RegistryRoot root, std::string_view subkey);

    Result<RegistryValue> read_value(std::string_view name) const;
    Status write_value(std::string_view name, const RegistryValue& value);

    // A value as text: REG_SZ and REG_EXPAND_SZ as stored, REG_MULTI_SZ joined by line feeds,
    // trailing NULs dropped, ill-formed UTF-16 replaced by U+FFFD. Any other type, and a
    // missing value, give nothing.
    std::optional<std::string> read_text(std::string_view name) const;
    // REG_SZ: the text as UTF-16LE with one terminating NUL.
    Status set_string(std::string_view name, std::string_view text);
    // REG_DWORD, little-endian.
    Status set_dword(std::string_view name, std::uint32_t value);

private:
    std::unique_ptr<Impl> impl_;
};

// Deletes the key and everything below it (RegDeleteTreeW on the root with the subkey path).
Status delete_registry_tree(RegistryRoot root, std::string_view subkey);

}  // namespace molvex::platform
