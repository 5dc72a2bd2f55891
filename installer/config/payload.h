// The Molvex executable the setup program carries, fixed at build time by molvex-pack. The bytes are
// constant data of the program, read in place.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace molvex::config {

// One raw DEFLATE stream: no zlib or gzip header, no trailer, no length prefix.
std::span<const std::uint8_t> payload_bytes();

// The executable's length in bytes, as decimal text.
std::string_view payload_plain_size_text();

// The executable's SHA-256 digest, 64 lower-case hexadecimal characters.
std::string_view payload_sha256_hex();

}  // namespace molvex::config
