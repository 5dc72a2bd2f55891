// Portable: registry values as text and the two typed setters, on top of the raw value calls.
#include "platform/registry.h"

#include <cstddef>


#include "platform/utf16.h"

namespace molvex::platform {

namespace {

}  // namespace

// Trailing NULs are dropped before any other step, so the stored terminators never show. After
// that, for REG_MULTI_SZ each inner NUL separates two strings and becomes a line feed: stored
// "a\0b\0\0" reads as "a\nb".
std::optional<std::string> RegistryKey::read_text(std::string_view name) const {
    auto value = read_value(name);
    if (!value) return std::nullopt;
    const auto type = value->type;
    if (type != reg_type::REG_SZ && type != reg_type::REG_EXPAND_SZ && type != reg_type::REG_MULTI_SZ) {
        return std::nullopt;
    }
    std::u16string units = utf16le_units(value->data);
    while (!units.empty() && units.back() == u'\0') units.pop_back();
    if (type == reg_type::REG_MULTI_SZ) {
        for (auto& unit : units) {
            if (unit == u'\0') unit = u'\n';
        }
    }
    return utf16_to_utf8_lossy(units);
}

Status RegistryKey::set_string(std::string_view name, std::string_view text) {
    // REG_SZ data is stored with its terminator, so exactly one NUL is added after the converted
    // text.
    std::u16string units = utf8_to_utf16(text);
    units += u'\0';
    return write_value(name, {reg_type::REG_SZ, utf16le_bytes(units)});
}

Status RegistryKey::set_dword(std::string_view name, std::uint32_t number) {
    RegistryValue value{reg_type::REG_DWORD, std::vector<std::byte>(4)};
    // Byte i holds bits 8i to 8i+7, so 0x01020304 is stored as 04 03 02 01.
    for (std::size_t i = 0; i < 4; ++i) value.data[i] = static_cast<std::byte>((number >> (8 * i)) & 0xFF);
    return write_value(name, value);
}

}  // namespace molvex::platform
