#include "setup/shell_link.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace molvex::setup {
namespace {

std::vector<std::byte> from_hex(const std::string& hex) {
    std::vector<std::byte> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::byte>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

std::uint16_t u16_at(const std::vector<std::byte>& data, std::size_t at) {
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(data[at]) | std::to_integer<unsigned>(data[at + 1]) << 8);
}

TEST(ShellLink, ProgramFilesExampleByteForByte) {
    const std::string expected =
        // header: size, CLSID, flags 0xDD, attributes 0x80, three times, file size 1234, icon 0,
        // show normal, no hot key, reserved
        "4c0000000114020000000000c000000000000046dd000000"
        "800000000000000000000000000000000000000000000000"
        "00000000d204000000000000010000000000000000000000"
        "00000000"
        // IDListSize 257
        "0101"
        // computer root, 20 bytes
        "14001f50e04fd020ea3a6910a2d808002b30309d"
        // drive C:\, 25 bytes
        "19002f433a5c000000000000000000000000000000000000"
        "00"
        // folder "Program Files", 80 bytes
        "500031000000000000000000100050726f6772616d204669"
        "6c657300340008000400efbe00000000000000002a000000"
        "0000500072006f006700720061006d002000460069006c00"
        "6500730000001400"
        // folder "Molvex", 59 bytes
        "3b003100000000000000000010004d6f6c76657800260008"
        "000400efbe00000000000000002a00000000004d006f006c"
        "0076006500780000001400"
        // file "Molvex.exe", 71 bytes
        "47003200000000000000000020004d6f6c7665782e657865"
        "002e0008000400efbe00000000000000002a00000000004d"
        "006f006c007600650078002e0065007800650000001400"
        // TerminalID
        "0000"
        // NAME_STRING "Molvex"
        "06004d006f006c00760065007800"
        // RELATIVE_PATH "./Molvex.exe"
        "0c002e002f004d006f006c007600650078002e0065007800"
        "6500"
        // WORKING_DIR "C:\Program Files\Molvex"
        "170043003a005c00500072006f006700720061006d002000"
        "460069006c00650073005c004d006f006c00760065007800"
        // ICON_LOCATION "C:\Program Files\Molvex\Molvex.exe"
        "220043003a005c00500072006f006700720061006d002000"
        "460069006c00650073005c004d006f006c00760065007800"
        "5c004d006f006c007600650078002e00650078006500"
        // terminal block of the extra data
        "00000000";

    const auto bytes = shell_link_bytes({
        .target = "C:\\Program Files\\Molvex\\Molvex.exe",
        .working_dir = "C:\\Program Files\\Molvex",
        .relative_name = "Molvex.exe",
        .target_size = 0x1'0000'04D2,  // only the low 32 bits are stored
    });
    EXPECT_EQ(bytes, from_hex(expected));
}

struct Item {
    unsigned type;
    std::uint16_t size;
};

// The file system items after the computer root and the drive.
std::vector<Item> file_system_items(const std::vector<std::byte>& link) {
    std::vector<Item> items;
    std::size_t at = 76 + 2 + 20 + 25;
    while (std::uint16_t size = u16_at(link, at)) {
        items.push_back({std::to_integer<unsigned>(link[at + 2]), size});
        at += size;
    }
    return items;
}

TEST(ShellLink, NamesOutsideAsciiGetTheirOwnItemTypesAndUtf16PrimaryNames) {
    // "Jeux" is ASCII, "Café" is not (4 UTF-16 units), the file "Mölvex.exe" is not (10 units).
    const auto bytes = shell_link_bytes({
        .target = "D:\\Jeux\\Caf\xC3\xA9\\M\xC3\xB6lvex.exe",
        .working_dir = "D:\\Jeux\\Caf\xC3\xA9",
        .relative_name = "M\xC3\xB6lvex.exe",
    });
    const auto items = file_system_items(bytes);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].type, 0x31u);
    EXPECT_EQ(items[0].size, 38 + 5 + 10);
    EXPECT_EQ(items[1].type, 0x35u);
    EXPECT_EQ(items[1].size, 38 + 10 + 10);
    EXPECT_EQ(items[2].type, 0x36u);
    EXPECT_EQ(items[2].size, 38 + 22 + 22);

    // The primary name of "Café" is UTF-16LE: C, a, f, U+00E9, then a 16-bit zero.
    const std::size_t cafe_name = 76 + 2 + 20 + 25 + items[0].size + 14;
    EXPECT_EQ(std::vector<std::byte>(bytes.begin() + cafe_name, bytes.begin() + cafe_name + 10),
              from_hex("430061006600e9000000"));
    // The drive item carries the target's first character.
    EXPECT_EQ(std::to_integer<char>(bytes[76 + 2 + 20 + 3]), 'D');
}

}  // namespace
}  // namespace molvex::setup
