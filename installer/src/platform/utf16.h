// Conversions between the core's UTF-8 text and the UTF-16 of Windows interfaces.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace molvex::platform {

std::u16string utf8_to_utf16(std::string_view text);
// Ill-formed UTF-16 (an unpaired surrogate) becomes U+FFFD.
std::string utf16_to_utf8_lossy(std::u16string_view text);
// Nothing when the UTF-16 is ill-formed.
std::optional<std::string> utf16_to_utf8_strict(std::u16string_view text);
// Ill-formed UTF-8 sequences become U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace molvex::platform
