// Unpacking the Molvex executable that the setup program carries, and checking its digest.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "setup/progress_sink.h"

namespace molvex::setup {

struct Payload {
    std::span<const std::uint8_t> deflate;  // one raw DEFLATE stream
    std::string_view plain_size_text;       // decimal
    std::string_view sha256_hex;            // 64 lower-case hexadecimal characters
};

// The payload built into this program.
Payload embedded_payload();

inline constexpr std::string_view temporary_exe_name = "Molvex.exe.new";
inline constexpr std::size_t chunk_size = 262'144;
inline constexpr std::chrono::milliseconds default_chunk_pause{12};

// Unpacks the payload into <folder>\Molvex.exe.new, sending "extract" after every chunk, and
// keeps it only when its SHA-256 digest matches. The file comes back still open and held
// against writes and deletion, so that what was checked is what gets its final name. The
// folder must exist.
std::expected<platform::WritableFile, std::string> extract_payload(const ProgressSink& progress, std::string_view folder,
                                                 const Payload& payload = embedded_payload(),
                                                 std::chrono::milliseconds chunk_pause = default_chunk_pause);

}  // namespace molvex::setup
