/*
 * Checks the registry layer against the behaviour Windows shows. Values written through a key come
 * back byte for byte with their type. Key and value names match in any letter case. Text reads
 * accept only the string types. Deleting a tree makes open handles to it fail. Most tests get a
 * writable key from the create helper on the MachineFiles fixture. The last test reads the stored
 * layout directly: each key is a host folder, and its values sit in a .values text file with one
 * line per value.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "machine_files.h"
#include "platform/error.h"
#include "platform/standin/machine.h"
#include "platform/registry.h"

namespace molvex::platform {
namespace {

// The later opens use other casings of this same path, which shows that lookups ignore case.
constexpr std::string_view key_path = "Software\\Molvex";

// Encodes each UTF-16 unit little-endian, low byte first, so unit 0x0041 gives bytes 41 00. No
// terminator is added, so callers put into the view whatever NUL units the stored data should
// hold.
RegistryValue value_of(std::uint32_t type, std::u16string_view units) {
    RegistryValue value{type, {}};
    for (const char16_t unit : units) {
        value.data.push_back(static_cast<std::byte>(unit & 0xFF));
        value.data.push_back(static_cast<std::byte>(unit >> 8));
    }
    return value;
}

bool same(const RegistryValue& a, const RegistryValue& b) { return a.type == b.type && a.data == b.data; }

class Registry : public testing::MachineFiles {
protected:
    // Returns a writable handle to key_path under the current user. A failed create is recorded by
    // EXPECT_TRUE.
    RegistryKey create() {
        auto key = RegistryKey::create(RegistryRoot::current_user, key_path);
        EXPECT_TRUE(key);
        return std::move(*key);
    }
};

TEST_F(Registry, ValuesRoundTripWithTheirTypes) {
    auto key = create();
    // set_string stores the UTF-8 input as UTF-16 REG_SZ with one terminating NUL. The bytes C3 A4
    // become the single unit U+00E4, so the read below expects eight units including the NUL.
    ASSERT_TRUE(key.set_string("Theme", "light \xC3\xA4"));
    // A DWORD is stored little-endian, so 0xDEADBEEF reads back as the bytes EF BE AD DE.
    ASSERT_TRUE(key.set_dword("Count", 0xDEADBEEF));
    // These cases must be kept untouched: embedded and doubled NULs, a string with no terminator
    // that holds quotes and a newline, a lone low surrogate, an odd-length REG_SZ, eight-byte
    // QWORD data and an unknown type number with empty data.
    const RegistryValue raw[] = {
        value_of(reg_type::REG_EXPAND_SZ, std::u16string_view(u"%SystemRoot%\\x\0", 15)),
        value_of(reg_type::REG_MULTI_SZ, std::u16string_view(u"one\0two\0\0", 9)),
        value_of(reg_type::REG_SZ, std::u16string_view(u"no terminator \"quoted\"\n")),
        value_of(reg_type::REG_SZ, std::u16string{u'a', static_cast<char16_t>(0xDC00)}),
        {reg_type::REG_BINARY, {std::byte{0}, std::byte{0xFF}}},
        {reg_type::REG_SZ, {std::byte{'x'}}},
        {reg_type::REG_QWORD, std::vector<std::byte>(8, std::byte{7})},
        {99, {}},
    };
    // write_value stores the bytes as given, with no terminator added or checked, whatever the
    // type.
    for (std::size_t i = 0; i < std::size(raw); ++i) ASSERT_TRUE(key.write_value("raw" + std::to_string(i), raw[i]));

    // Both parts of the path are given in a different case from the one used to create the key.
    auto reopened = RegistryKey::open(RegistryRoot::current_user, "SOFTWARE\\molvex");
    ASSERT_TRUE(reopened) << "key names match in any letter case";
    // Value names ignore case too, so "theme" finds "Theme".
    EXPECT_TRUE(same(*reopened->read_value("theme"), value_of(reg_type::REG_SZ, std::u16string_view(u"light \u00E4\0", 8))));
    EXPECT_TRUE(same(*reopened->read_value("Count"),
                     {reg_type::REG_DWORD, {std::byte{0xEF}, std::byte{0xBE}, std::byte{0xAD}, std::byte{0xDE}}}));
    for (std::size_t i = 0; i < std::size(raw); ++i) {
        // Each raw value is read back under an upper-case name and must equal what was written,
        // type included.
        EXPECT_TRUE(same(*reopened->read_value("RAW" + std::to_string(i)), raw[i])) << i;
    }
    // A missing value fails with ERROR_FILE_NOT_FOUND rather than returning an empty value.
    EXPECT_EQ(reopened->read_value("missing").error().code, win32::ERROR_FILE_NOT_FOUND);
}

// read_text accepts REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ. Any other type reads as nullopt, the
// same result as a name that does not exist.
TEST_F(Registry, TextReadsOnlyTheStringTypes) {
    auto key = create();
    ASSERT_TRUE(key.set_string("Plain", "dark"));
    ASSERT_TRUE(key.write_value("Expand", value_of(reg_type::REG_EXPAND_SZ, std::u16string_view(u"%TEMP%\0\0", 8))));
    ASSERT_TRUE(key.write_value("Multi", value_of(reg_type::REG_MULTI_SZ, std::u16string_view(u"a\0b\0\0", 5))));
    ASSERT_TRUE(key.write_value("Broken", value_of(reg_type::REG_SZ, std::u16string{u'x', static_cast<char16_t>(0xD800)})));
    ASSERT_TRUE(key.set_dword("Number", 1));
    ASSERT_TRUE(key.write_value("Binary", {reg_type::REG_BINARY, {std::byte{'a'}, std::byte{0}}}));

    EXPECT_EQ(key.read_text("Plain"), "dark");
    EXPECT_EQ(key.read_text("Expand"), "%TEMP%") << "as stored, trailing NULs dropped";
    // The parts of a multi-string are joined with newlines, and its empty closing entry is
    // dropped.
    EXPECT_EQ(key.read_text("Multi"), "a\nb");
    // A lone high surrogate becomes U+FFFD (EF BF BD) instead of making the read fail.
    EXPECT_EQ(key.read_text("Broken"), "x\xEF\xBF\xBD");
    EXPECT_EQ(key.read_text("Number"), std::nullopt) << "another type counts as missing";
    EXPECT_EQ(key.read_text("Binary"), std::nullopt);
    EXPECT_EQ(key.read_text("Missing"), std::nullopt);
}

// Writing to "FIRST" replaces the value stored as "First". The stored spelling and the order are
// kept, so the listing still shows First before Second. The value now holds a DWORD, so read_text
// treats it as missing.
TEST_F(Registry, AnExistingValueIsReplacedInPlaceKeepingItsName) {
    auto key = create();
    ASSERT_TRUE(key.set_string("First", "1"));
    ASSERT_TRUE(key.set_string("Second", "2"));
    ASSERT_TRUE(key.set_dword("FIRST", 3));
    EXPECT_EQ(registry_value_names(RegistryRoot::current_user, key_path), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(key.read_text("First"), std::nullopt);
}

TEST_F(Registry, MissingKeysAndReadOnlyKeysRefuseAsWindowsDoes) {
    // Under the local machine, both opening and tree-deleting a key that does not exist fail with
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RegistryKey::open(RegistryRoot::local_machine, "SOFTWARE\\Nobody").error().code, win32::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(delete_registry_tree(RegistryRoot::local_machine, "SOFTWARE\\Nobody").error().code, win32::ERROR_FILE_NOT_FOUND);
    create();
    // open returns a read-only handle, so a write through it fails with ERROR_ACCESS_DENIED even
    // though the key exists.
    auto read_only = RegistryKey::open(RegistryRoot::current_user, key_path);
    ASSERT_TRUE(read_only);
    EXPECT_EQ(read_only->set_string("Theme", "dark").error().code, win32::ERROR_ACCESS_DENIED);
}

// The handle taken before the delete still exists as an object. Every read and write through it
// fails with ERROR_KEY_DELETED, and such a write does not bring the key back.
TEST_F(Registry, DeletingATreeRemovesTheKeyItsValuesAndSubkeys) {
    auto key = create();
    ASSERT_TRUE(key.set_string("Theme", "dark"));
    auto sub = RegistryKey::create(RegistryRoot::current_user, "Software\\Molvex\\Deeper\\Deepest");
    ASSERT_TRUE(sub);
    ASSERT_TRUE(sub->set_dword("Level", 2));
    auto sibling = RegistryKey::create(RegistryRoot::current_user, "Software\\Other");
    ASSERT_TRUE(sibling);

    // The path is given in a different case. The sibling key Software\Other must survive the
    // delete.
    ASSERT_TRUE(delete_registry_tree(RegistryRoot::current_user, "software\\MOLVEX"));
    EXPECT_FALSE(RegistryKey::open(RegistryRoot::current_user, key_path));
    EXPECT_FALSE(RegistryKey::open(RegistryRoot::current_user, "Software\\Molvex\\Deeper"));
    EXPECT_TRUE(RegistryKey::open(RegistryRoot::current_user, "Software\\Other"));
    EXPECT_EQ(key.read_value("Theme").error().code, win32::ERROR_KEY_DELETED);
    EXPECT_EQ(key.set_string("Theme", "light").error().code, win32::ERROR_KEY_DELETED);
    EXPECT_FALSE(RegistryKey::open(RegistryRoot::current_user, key_path)) << "a write through the old handle made nothing";
}

TEST_F(Registry, KeysAreReadableFilesOnTheHost) {
    // Each path part becomes one host folder. A '/' inside a part is stored as %2F and a leading
    // '.' as %2E, as the folder checked below shows.
    auto key = RegistryKey::create(RegistryRoot::local_machine, "SOFTWARE\\Odd/Name\\.dot");
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->set_string("DisplayName", "Molvex"));
    ASSERT_TRUE(key->set_dword("NoModify", 1));
    ASSERT_TRUE(key->write_value("Blob", {reg_type::REG_BINARY, {std::byte{0xAB}, std::byte{0x01}}}));

    const std::string folder = root() + "/registry/HKEY_LOCAL_MACHINE/SOFTWARE/Odd%2FName/%2Edot";
    std::ifstream file(folder + "/.values");
    ASSERT_TRUE(file) << "no values file in " << folder;
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Each line holds the quoted name, the type name and the data. REG_SZ text shows its stored
    // terminator as \0, a DWORD is eight hex digits, and binary data is comma-separated lower-case
    // hex bytes.
    EXPECT_NE(text.find("\"DisplayName\" REG_SZ \"Molvex\\0\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"NoModify\" REG_DWORD dword:00000001\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Blob\" REG_BINARY hex:ab,01\n"), std::string::npos) << text;

    // A values file that cannot be read is reported, never rewritten.
    std::ofstream(folder + "/.values", std::ios::app) << "garbage\n";
    // Once the file holds a line that cannot be parsed, both reads and writes fail with
    // ERROR_BADDB.
    EXPECT_EQ(key->read_value("DisplayName").error().code, win32::ERROR_BADDB);
    EXPECT_EQ(key->set_dword("NoRepair", 1).error().code, win32::ERROR_BADDB);
}

}  // namespace
}  // namespace molvex::platform
