/*
 * Builds a shell link file in memory: a fixed 76-byte header, an item list that walks from the
 * computer item through the drive to each path component, four counted UTF-16 strings, and an
 * empty extra-data terminator. Every field goes through Writer, which appends little-endian
 * integers to one byte vector. Each item is built in its own Writer, so its size is known before
 * it is prefixed with its length. Only the target, working folder, file name and size change from
 * one link to the next.
 */
#include "setup/shell_link.h"

#include <array>
#include <span>
#include <string_view>

#include "platform/utf16.h"
#include "windows_paths/paths.h"

namespace molvex::setup {
namespace {

using Guid = std::array<std::uint8_t, 16>;

// GUIDs in their stored layout: the first three fields little-endian, the rest as bytes.
constexpr Guid shell_link_clsid = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr Guid my_computer_clsid = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                                    0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};

constexpr std::uint32_t header_size = 0x4C;
// HasLinkTargetIDList | HasName | HasRelativePath | HasWorkingDir | HasIconLocation | IsUnicode
constexpr std::uint32_t link_flags = 0xDD;
constexpr std::uint32_t file_attribute_normal = 0x80;
constexpr std::uint32_t show_normal = 1;

// Appends to one growing byte vector. Multi-byte values go low byte first, so u16(0x0014) writes
// 14 00, and u32 writes its low half before its high half.
class Writer {
public:
    void u8(std::uint8_t v) { out_.push_back(static_cast<std::byte>(v)); }
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void zeros(std::size_t n) { out_.insert(out_.end(), n, std::byte{0}); }
    void bytes(std::span<const std::uint8_t> data) {
        for (std::uint8_t b : data) u8(b);
    }
    void utf16(std::u16string_view text) {
        for (char16_t unit : text) u16(static_cast<std::uint16_t>(unit));
    }
    void append(const std::vector<std::byte>& data) { out_.insert(out_.end(), data.begin(), data.end()); }
    std::size_t size() const { return out_.size(); }
    // Moves the bytes out. Each Writer here is taken once, as the last step of the function that
    // fills it.
    std::vector<std::byte> take() { return std::move(out_); }

private:
    std::vector<std::byte> out_;
};

// Decides how an item's primary name is encoded: any byte of 0x80 or above, as in every UTF-8
// multi-byte sequence, makes the name non-ASCII.
bool is_ascii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// The size field counts the whole item: 2 for itself, 2 for the two type bytes and 16 for the
// class id, making 20.
std::vector<std::byte> computer_item() {
    Writer w;
    w.u16(20);
    w.u8(0x1F);
    w.u8(0x50);
    w.bytes(my_computer_clsid);
    return w.take();
}

// 2 for the size, 1 type byte, 1 letter, the colon and backslash, and 19 zeros give the 25 in the
// size field. The first character of the target is taken as the drive letter; an empty target
// writes 0.
std::vector<std::byte> drive_item(std::string_view target) {
    Writer w;
    w.u16(25);
    w.u8(0x2F);
    w.u8(target.empty() ? 0 : static_cast<std::uint8_t>(target.front()));
    w.u8(':');
    w.u8('\\');
    w.zeros(19);
    return w.take();
}

// An ASCII name is stored as single bytes with one zero terminator; any other is stored as UTF-16
// with a two-byte terminator, and the type byte gets the 0x04 bit. The extension block always
// holds the UTF-16 form. The fixed parts add up to 14 bytes before the primary name and 24 in the
// extension, hence 38 + p + l. For "bin", p = 4 and l = 8, giving an item of 50 bytes whose
// extension is 32.
std::vector<std::byte> file_system_item(std::string_view name, bool is_file) {
    const bool ascii = is_ascii(name);
    const std::u16string wide = platform::utf8_to_utf16(name);

    Writer primary;
    if (ascii) {
        for (char c : name) primary.u8(static_cast<std::uint8_t>(c));
        primary.u8(0);
    } else {
        primary.utf16(wide);
        primary.u16(0);
    }
    const std::size_t p = primary.size();
    const std::size_t l = wide.size() * 2 + 2;

    Writer w;
    w.u16(static_cast<std::uint16_t>(38 + p + l));
    w.u8(static_cast<std::uint8_t>((is_file ? 0x32 : 0x31) | (ascii ? 0x00 : 0x04)));
    w.u8(0);
    w.u32(0);  // file size
    w.u32(0);  // modification date and time
    w.u16(is_file ? 0x0020 : 0x0010);
    w.append(primary.take());
    // The BEEF0004 extension block carrying the long name.
    w.u16(static_cast<std::uint16_t>(24 + l));
    w.u16(8);
    w.u32(0xBEEF0004);
    w.u32(0);  // creation date and time
    w.u32(0);  // last access date and time
    w.u16(0x002A);
    w.u32(0);
    w.utf16(wide);
    w.u16(0);
    w.u16(0x0014);
    return w.take();
}

// Only the components after the prefix and root become file-system items, and only the last one is
// marked as a file. So "C:\Molvex\Molvex.exe" yields the computer item, the drive item, a folder
// item for Molvex and a file item for Molvex.exe.
std::vector<std::byte> id_list(std::string_view target) {
    std::vector<std::vector<std::byte>> items = {computer_item(), drive_item(target)};
    std::vector<std::string> names;
    for (const auto& part : windows_paths::components(target)) {
        if (part.kind != windows_paths::PathComponent::Kind::prefix && part.kind != windows_paths::PathComponent::Kind::root) {
            names.push_back(part.text);
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) items.push_back(file_system_item(names[i], i + 1 == names.size()));

    // The list's size starts at 2 for the terminating zero. It includes every item but not the
    // size field itself.
    std::size_t total = 2;
    for (const auto& item : items) total += item.size();
    Writer w;
    w.u16(static_cast<std::uint16_t>(total));
    for (const auto& item : items) w.append(item);
    w.u16(0);  // TerminalID
    return w.take();
}

// The count is in UTF-16 units and no terminator follows, so "Molvex" writes 6 and then twelve
// bytes.
void string_data(Writer& w, std::string_view text) {
    const std::u16string wide = platform::utf8_to_utf16(text);
    w.u16(static_cast<std::uint16_t>(wide.size()));
    w.utf16(wide);
}

}  // namespace

// The header fields total 4 + 16 + 4 + 4 + 24 + 4 + 4 + 4 + 2 + 10 = 76 bytes, which is the
// header_size written first.
std::vector<std::byte> shell_link_bytes(const ShellLink& link) {
    Writer w;
    w.u32(header_size);
    w.bytes(shell_link_clsid);
    w.u32(link_flags);
    w.u32(file_attribute_normal);
    w.zeros(24);  // creation, access and write times
    w.u32(static_cast<std::uint32_t>(link.target_size));
    w.u32(0);  // icon index
    w.u32(show_normal);
    w.u16(0);  // hot key
    w.zeros(10);  // reserved

    w.append(id_list(link.target));

    // The strings follow in this order: name, relative path, working folder, then the icon
    // location, which is the target itself.
    string_data(w, "Molvex");
    string_data(w, "./" + link.relative_name);
    string_data(w, link.working_dir);
    string_data(w, link.target);

    w.u32(0);  // terminal block of the extra data
    return w.take();
}

}  // namespace molvex::setup
