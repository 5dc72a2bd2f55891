// Compression, digests and the writers of the generated page-table and payload sources.
#include "pack/pack.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <cstdlib>

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <zlib.h>

namespace molvex::pack {
namespace {

using Digest = std::array<std::uint8_t, 32>;

// EVP_Digest fails only without memory, where the build stops anyway.
Digest sha256(std::span<const std::uint8_t> data) {
    // The digest size is fixed at 32 bytes, so the length EVP_Digest reports is not needed.
    Digest digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) std::abort();
    return digest;
}

// A byte array's initialiser, sixteen bytes a line.
void append_byte_list(std::string& out, std::span<const std::uint8_t> bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A newline and four spaces come before every sixteenth byte, starting with the first. For
        // example, 17 bytes make one line of 16 and one line of 1, and every entry keeps a
        // trailing comma.
        out += (i % 16 == 0) ? "\n    " : " ";
        out += "0x";
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 0xF];
        out += ',';
    }
    out += '\n';
}

// The suffix match is case-sensitive, so a key ending in ".JS" is not treated as a script.
bool is_script(std::string_view key) { return key.ends_with(".js"); }

}  // namespace

std::expected<Bytes, std::string> read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::unexpected("cannot read " + file.string());
    // The read stops at end of file or on an error. bad() then tells a read error apart from a
    // normal end of file.
    Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::unexpected("cannot read " + file.string());
    return bytes;
}

std::expected<Bytes, std::string> brotli_compress(std::span<const std::uint8_t> plain) {
    // The buffer is sized to brotli's worst-case bound, so the one-shot call always has room.
    // `size` goes in as the capacity and comes back as the number of bytes written.
    Bytes out(BrotliEncoderMaxCompressedSize(plain.size()));
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               plain.size(), plain.data(), &size, out.data())) {
        return std::unexpected("brotli compression failed");
    }
    out.resize(size);
    return out;
}

std::expected<Bytes, std::string> deflate_raw(std::span<const std::uint8_t> plain) {
    // Zero-initialising the stream leaves zalloc, zfree and opaque null, so zlib uses its default
    // allocator.
    z_stream stream{};
    // Negative window bits: a raw stream without header or trailer.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        return std::unexpected("deflate cannot start");
    }
    // deflateBound is computed after init, so it reflects these settings. A single Z_FINISH call
    // therefore has room to finish, and it must return Z_STREAM_END.
    Bytes out(deflateBound(&stream, static_cast<uLong>(plain.size())));
    stream.next_in = const_cast<Bytef*>(plain.data());
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    // total_out is read before deflateEnd frees the stream state.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) return std::unexpected("deflate failed");
    return out;
}

std::string sha256_hex(std::span<const std::uint8_t> data) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    // The high nibble is written first, so the byte 0x3a becomes "3a" and the 32 bytes become 64
    // characters.
    for (const std::uint8_t byte : sha256(data)) {
        text += hex[byte >> 4];
        text += hex[byte & 0xF];
    }
    return text;
}

std::string script_hash_source(std::span<const std::uint8_t> script) {
    const Digest digest = sha256(script);
    // 4*((32+2)/3) = 44 base64 characters, plus one byte for the NUL that EVP_EncodeBlock appends.
    // The returned length, 44, leaves that NUL out.
    std::array<unsigned char, 4 * ((digest.size() + 2) / 3) + 1> base64{};
    const int length = EVP_EncodeBlock(base64.data(), digest.data(), static_cast<int>(digest.size()));
    return "'sha256-" + std::string(reinterpret_cast<const char*>(base64.data()), static_cast<std::size_t>(length)) +
           "'";
}

std::expected<PackedPayload, std::string> pack_payload(std::span<const std::uint8_t> executable) {
    auto deflate = deflate_raw(executable);
    if (!deflate) return std::unexpected(deflate.error());
    // The size text and the digest both describe the uncompressed executable, not the deflate
    // stream.
    return PackedPayload{std::move(*deflate), std::to_string(executable.size()), sha256_hex(executable)};
}

std::expected<std::string, std::string> page_table_source(const std::vector<PageSource>& pages,
                                                          const std::vector<std::string>& script_order) {
    // This check runs before any file is read, so a .js key missing from script_order fails
    // without any compression work.
    for (const PageSource& page : pages) {
        if (is_script(page.key) && std::ranges::find(script_order, page.key) == script_order.end()) {
            return std::unexpected("page script " + page.key + " has no place in the script hash order");
        }
    }

    std::string files;
    std::string entries;
    // There is one slot per script_order name, filled by that name's position. If two pages share
    // a key, the later one's hash overwrites the earlier. A name repeated in script_order matches
    // only its first position, so the repeat's slot stays empty and the check below fails.
    std::vector<std::string> hashes(script_order.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        auto plain = read_file(pages[i].file);
        if (!plain) return std::unexpected(plain.error());
        const auto place = std::ranges::find(script_order, pages[i].key);
        if (place != script_order.end()) hashes[static_cast<std::size_t>(place - script_order.begin())] = script_hash_source(*plain);

        // Arrays are named by their index in `pages`, so keys never have to be valid identifiers.
        // The comment line records the uncompressed size.
        const std::string name = "file_" + std::to_string(i);
        files += "// " + pages[i].key + ": " + std::to_string(plain->size()) + " bytes\n";
        auto brotli = brotli_compress(*plain);
        if (!brotli) return std::unexpected(brotli.error());
        files += "constexpr std::uint8_t " + name + "[] = {";
        append_byte_list(files, *brotli);
        files += "};\n\n";
        // Table entries follow the order of `pages` and pair each key with its array.
        entries += "    {\"" + pages[i].key + "\", " + name + "},\n";
    }
    for (std::size_t i = 0; i < script_order.size(); ++i) {
        if (hashes[i].empty()) {
            return std::unexpected("the script hash list needs " + script_order[i] + ", which is not among the page files");
        }
    }

    std::string out =
        "// Generated by molvex-pack from the page folder and the fonts; edits are overwritten.\n"
        "#include \"config/page_table.h\"\n\n"
        "#include <cstdint>\n"
        "#include <string_view>\n\n"
        "namespace molvex::config {\n"
        "namespace {\n\n";
    out += files;
    // page_table() returns this files table together with script_hashes.
    out += "constexpr shell::PageFile files[] = {\n" + entries + "};\n\n";
    out += "constexpr std::string_view script_hashes[] = {\n";
    // The hashes are written in script_order order, not in page order.
    for (const std::string& hash : hashes) out += "    \"" + hash + "\",\n";
    out += "};\n\n"
           "}  // namespace\n\n"
           "shell::PageTable page_table() { return {files, script_hashes}; }\n\n"
           "}  // namespace molvex::config\n";
    return out;
}

std::string payload_source(const PackedPayload& payload) {
    std::string out =
        "// Generated by molvex-pack from the Molvex executable; edits are overwritten.\n"
        "#include \"config/payload.h\"\n\n"
        "namespace molvex::config {\n"
        "namespace {\n\n"
        "constexpr std::uint8_t payload[] = {";
    append_byte_list(out, payload.deflate);
    // The size and digest are emitted as plain string literals; both hold only decimal or
    // hexadecimal digits.
    out += "};\n\n"
           "}  // namespace\n\n"
           "std::span<const std::uint8_t> payload_bytes() { return payload; }\n"
           "std::string_view payload_plain_size_text() { return \"" +
           payload.plain_size_text +
           "\"; }\n"
           "std::string_view payload_sha256_hex() { return \"" +
           payload.sha256_hex +
           "\"; }\n\n"
           "}  // namespace molvex::config\n";
    return out;
}

}  // namespace molvex::pack
