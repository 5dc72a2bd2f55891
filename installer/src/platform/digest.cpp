// Portable: the hexadecimal form of a digest.
#include "platform/digest.h"

namespace molvex::platform {

std::string to_lower_hex(const Sha256::Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const unsigned char byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

}  // namespace molvex::platform
