// The generated icon images: sizes and 32-bit colour, and the icon file holding the six images.
#include <gtest/gtest.h>

#include <filesystem>

#include "pack/pack.h"

namespace molvex {
namespace {

const std::filesystem::path icons_dir = std::filesystem::path(MOLVEX_CONFIG_BINARY_DIR) / "icons";

std::uint32_t big_endian_32(const pack::Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
}

// Width and height of an 8-bit RGBA PNG; fails the test for anything else.
void expect_rgba_png(const pack::Bytes& png, std::uint32_t size) {
    static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_GE(png.size(), 33u);
    EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(big_endian_32(png, 16), size);
    EXPECT_EQ(big_endian_32(png, 20), size);
    EXPECT_EQ(png[24], 8);  // bits per channel
    EXPECT_EQ(png[25], 6);  // colour with alpha
}

TEST(Icons, ResourceAndPackagingImages) {
    const std::pair<const char*, std::uint32_t> images[] = {
        {"icon-16.png", 16},   {"icon-24.png", 24}, {"icon-32.png", 32},   {"icon-48.png", 48},
        {"icon-64.png", 64},   {"icon-256.png", 256}, {"32x32.png", 32}, {"128x128.png", 128},
        {"128x128@2x.png", 256}};
    for (const auto& [name, size] : images) {
        SCOPED_TRACE(name);
        expect_rgba_png(pack::read_file(icons_dir / name).value(), size);
    }
}

TEST(Icons, IconFileHoldsTheSixImagesAsPng) {
    const pack::Bytes ico = pack::read_file(icons_dir / "icon.ico").value();
    ASSERT_GE(ico.size(), 6u + 6 * 16);
    EXPECT_EQ(ico[2], 1);  // an icon, not a cursor
    ASSERT_EQ(ico[4], 6);
    const std::uint32_t sizes[] = {16, 24, 32, 48, 64, 256};
    for (std::size_t i = 0; i < 6; ++i) {
        const std::size_t entry = 6 + 16 * i;
        EXPECT_EQ(ico[entry] == 0 ? 256u : ico[entry], sizes[i]);
        const std::uint32_t offset = std::uint32_t{ico[entry + 12]} | std::uint32_t{ico[entry + 13]} << 8 |
                                     std::uint32_t{ico[entry + 14]} << 16 | std::uint32_t{ico[entry + 15]} << 24;
        const pack::Bytes image(ico.begin() + offset, ico.end());
        expect_rgba_png(image, sizes[i]);
    }
}

}  // namespace
}  // namespace molvex
