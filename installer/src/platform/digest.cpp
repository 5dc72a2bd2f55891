// Portable: the hexadecimal form of a digest.
#include "platform/digest.h"

#include "platform/hex.h"

namespace molvex::platform {

std::string to_lower_hex(const Sha256::Digest& digest) {
    std::string text;
    text.reserve(digest.size() * 2);
    for (const unsigned char byte : digest) append_hex_byte(text, byte);
    return text;
}

}  // namespace molvex::platform
