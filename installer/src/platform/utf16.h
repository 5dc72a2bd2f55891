// Conversions between the core's UTF-8 text and the UTF-16 of Windows interfaces.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace molvex::platform {

// The three-byte form of a lone surrogate, as utf16_to_wtf8 writes it, becomes that code unit;
// other ill-formed UTF-8 becomes U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);
// Ill-formed UTF-16 (an unpaired surrogate) becomes U+FFFD.
std::string utf16_to_utf8_lossy(std::u16string_view text);
// Every code unit kept: a lone surrogate is written in the three-byte form of its value (as in
// WTF-8), so that utf8_to_utf16 gives back the system's text unchanged.
std::string utf16_to_wtf8(std::u16string_view text);
// Nothing when the UTF-16 is ill-formed.
std::optional<std::string> utf16_to_utf8_strict(std::u16string_view text);
// UTF-16 as the little-endian bytes that registry values and files store, and back; an odd last
// byte is dropped.
std::vector<std::byte> utf16le_bytes(std::u16string_view units);
std::u16string utf16le_units(std::span<const std::byte> bytes);

// Ill-formed UTF-8 sequences become U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Decodes one code point at text[i] and advances i; ill-formed input yields U+FFFD and is
// passed over by its maximal subpart.
char32_t decode_utf8(std::string_view text, std::size_t& i);
void append_utf8(std::string& out, char32_t code);

}  // namespace molvex::platform
