// The embedded payload unpacks to the executable the build packed, with the recorded size and digest.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <string>

#include <zlib.h>

#include "config/payload.h"
#include "pack/pack.h"

namespace molvex {
namespace {

// Inflates a raw DEFLATE stream; nullopt when it is damaged or cut short.
std::optional<pack::Bytes> inflate_raw(std::span<const std::uint8_t> stream) {
    // Zero-initialised so the allocator fields are null and zlib uses its default allocator.
    z_stream z{};
    // A negative window-bits value selects raw DEFLATE with no zlib header or checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    pack::Bytes plain;
    std::uint8_t buffer[32768];
    int status = Z_OK;
    // Each pass fills the 32 KiB buffer and appends what was written; the loop stops on stream end
    // or any error, including running out of input.
    while (status == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        plain.insert(plain.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    // Anything but a clean end, or input left over after the end, counts as damage.
    if (status != Z_STREAM_END || z.avail_in != 0) return std::nullopt;
    return plain;
}

TEST(Payload, UnpacksToTheRecordedSizeAndDigest) {
    const auto plain = inflate_raw(config::payload_bytes());
    ASSERT_TRUE(plain);

    std::uint64_t size = 0;
    const std::string_view size_text = config::payload_plain_size_text();
    // The ptr check requires from_chars to consume the whole text, so a trailing non-digit fails.
    const auto parsed = std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
    ASSERT_EQ(parsed.ptr, size_text.data() + size_text.size());
    EXPECT_EQ(plain->size(), size);

    const std::string_view digest = config::payload_sha256_hex();
    EXPECT_EQ(digest.size(), 64u);
    // The digest must be 64 lowercase hex characters, i.e. 32 bytes.
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string_view::npos);
    EXPECT_EQ(pack::sha256_hex(*plain), digest);

    // The unpacked bytes must also equal the file that MOLVEX_PAYLOAD_SOURCE names.
    EXPECT_EQ(*plain, pack::read_file(MOLVEX_PAYLOAD_SOURCE).value());
}

TEST(PackPayload, FixturePayloadRoundTrips) {
    // 100000 identical bytes compress well, so the packed stream must be smaller.
    const pack::Bytes executable(100000, 0x5A);
    const auto packed = pack::pack_payload(executable).value();
    EXPECT_EQ(packed.plain_size_text, "100000");
    EXPECT_EQ(packed.sha256_hex, pack::sha256_hex(executable));
    EXPECT_LT(packed.deflate.size(), executable.size());
    EXPECT_EQ(inflate_raw(packed.deflate), executable);
}

TEST(PackPayload, EmptyExecutable) {
    // Packing no bytes still gives a stream that inflates to nothing, with size text "0".
    const auto packed = pack::pack_payload({}).value();
    EXPECT_EQ(packed.plain_size_text, "0");
    EXPECT_EQ(packed.sha256_hex, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(inflate_raw(packed.deflate), pack::Bytes{});
}

TEST(StandInMolvex, RevertAllSucceeds) {
    // The path is single-quoted for the shell; on POSIX std::system returns 0 only when the
    // command exits with status 0.
    EXPECT_EQ(std::system((std::string("'") + MOLVEX_STANDIN_MOLVEX + "' --revert-all").c_str()), 0);
}

}  // namespace
}  // namespace molvex
