// Packing for the build: brotli page files, the raw DEFLATE payload, digests, and the generated sources.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace molvex::pack {

using Bytes = std::vector<std::uint8_t>;

std::expected<Bytes, std::string> read_file(const std::filesystem::path& file);

// One standard brotli stream.
std::expected<Bytes, std::string> brotli_compress(std::span<const std::uint8_t> plain);

// One raw DEFLATE stream: no zlib or gzip header, no trailer.
std::expected<Bytes, std::string> deflate_raw(std::span<const std::uint8_t> plain);

// 64 lower-case hexadecimal characters.
std::string sha256_hex(std::span<const std::uint8_t> data);

// "'sha256-" + base64 of the SHA-256 digest + "'", a script-src source.
std::string script_hash_source(std::span<const std::uint8_t> script);

struct PackedPayload {
    Bytes deflate;
    std::string plain_size_text;  // decimal
    std::string sha256_hex;
};

std::expected<PackedPayload, std::string> pack_payload(std::span<const std::uint8_t> executable);

struct PageSource {
    std::string key;  // "/" + path below the page folder
    std::filesystem::path file;
};

// The C++ source of config::page_table(): every file as a brotli stream, and the hash list of the
// scripts named in script_order, in that order. Every ".js" page must be named there, and every name
// must be a page.
std::expected<std::string, std::string> page_table_source(const std::vector<PageSource>& pages,
                                                          const std::vector<std::string>& script_order);

// The C++ source of config::payload_bytes(), payload_plain_size_text() and payload_sha256_hex().
std::string payload_source(const PackedPayload& payload);

}  // namespace molvex::pack
