// Payloads made in the test: any bytes packed the way the build packs the executable.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/digest.h"
#include "setup/payload.h"

namespace molvex::testing {

// Holds one payload in each form a test needs. The plain bytes are for comparing with what gets
// installed. The raw deflate stream, the decimal size text and the lowercase SHA-256 hex are what
// view() hands on as a setup::Payload.
struct FixturePayload {
    std::vector<std::uint8_t> plain;
    std::vector<std::uint8_t> deflate;
    std::string plain_size_text;
    std::string sha256_hex;

    setup::Payload view() const { return {deflate, plain_size_text, sha256_hex}; }
};

inline std::vector<std::uint8_t> deflate_raw(const std::vector<std::uint8_t>& plain) {
    z_stream stream{};
    // Negative window bits select raw deflate, with no zlib header or checksum; 9 is the memory
    // level.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    // deflateBound gives the largest output this input can need, so a single deflate call with
    // Z_FINISH can end the stream; any result other than Z_STREAM_END throws after deflateEnd has
    // freed the stream.
    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(plain.size())));
    stream.next_in = const_cast<Bytef*>(plain.data());
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

inline std::string sha256_hex(const std::vector<std::uint8_t>& data) {
    platform::Sha256 digest;
    digest.update(std::as_bytes(std::span(data)));
    return platform::to_lower_hex(digest.finish());
}

inline FixturePayload make_payload(std::vector<std::uint8_t> plain) {
    FixturePayload payload;
    payload.deflate = deflate_raw(plain);
    payload.plain_size_text = std::to_string(plain.size());
    payload.sha256_hex = sha256_hex(plain);
    // plain is moved last because the three lines above still read it.
    payload.plain = std::move(plain);
    return payload;
}

// Bytes that compress only somewhat, like code: a repeating pattern stirred by a simple generator.
inline std::vector<std::uint8_t> sample_bytes(std::size_t size, std::uint32_t seed = 1) {
    std::vector<std::uint8_t> out(size);
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1'103'515'245u + 12'345u;
        // Where bits 16 and up of the state are a multiple of 7, the byte is the state's top byte;
        // elsewhere it is i % 251, so byte 300 would be 49.
        out[i] = static_cast<std::uint8_t>((state >> 16) % 7 == 0 ? state >> 24 : i % 251);
    }
    return out;
}

}  // namespace molvex::testing
