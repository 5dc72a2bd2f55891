// The resources of MolvexSetup.exe as Windows reads them: the manifest, the version block and the
// icon group with its six PNG images.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Each byte becomes one wide character, which gives the right path only when the path is ASCII.
std::wstring wide(const char* text) { return std::wstring(text, text + std::strlen(text)); }

class SetupResources : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The file is loaded once per suite as a data file, so its resources can be read without
        // running any of its code. A failed load leaves module null.
        module = ::LoadLibraryExW(wide(MOLVEX_SETUP_EXE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    static void TearDownTestSuite() { ::FreeLibrary(module); }

    // Looks up the resource in US English only and returns an empty string when it is not found.
    // The bytes belong to the loaded module, so they are copied before being returned.
    static std::string bytes(const wchar_t* type, WORD id) {
        HRSRC found = ::FindResourceExW(module, type, MAKEINTRESOURCEW(id), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        if (!found) return {};
        const auto* data = static_cast<const char*>(::LockResource(::LoadResource(module, found)));
        return std::string(data, ::SizeofResource(module, found));
    }

    static inline HMODULE module = nullptr;
};

TEST_F(SetupResources, TheManifestIsOursUnchanged) {
    ASSERT_TRUE(module);
    std::ifstream file(MOLVEX_MANIFEST_FILE, std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // This guards against passing the test by comparing two empty strings when the manifest file
    // cannot be read.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(bytes(RT_MANIFEST, 1), expected);
}

TEST_F(SetupResources, TheVersionBlockNamesTheProduct) {
    DWORD ignored = 0;
    const std::wstring exe = wide(MOLVEX_SETUP_EXE);
    // The size query returns 0 on failure, which leaves the block empty and stops the test here.
    std::vector<char> block(::GetFileVersionInfoSizeW(exe.c_str(), &ignored));
    ASSERT_FALSE(block.empty());
    ASSERT_TRUE(::GetFileVersionInfoW(exe.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010002u);
    EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed->dwFileOS, 0x40004u);
    EXPECT_EQ(fixed->dwFileType, 1u);

    WORD* translation = nullptr;
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                                 &length));
    // There is a single translation of two WORDs, language then code page. Written together in
    // hex, 0x0000 and 0x04B0 form the "000004b0" key used to look up the strings below.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0000);
    EXPECT_EQ(translation[1], 0x04B0);

    const std::pair<const wchar_t*, const wchar_t*> strings[] = {
        {L"CompanyName", L"molvex"},       {L"FileDescription", L"Molvex Setup"}, {L"FileVersion", L"1.2.0"},
        {L"ProductName", L"Molvex Setup"}, {L"ProductVersion", L"1.2.0"}};
    for (const auto& [name, value] : strings) {
        wchar_t* text = nullptr;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\000004b0\\") + name;
        ASSERT_TRUE(::VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&text), &length));
        EXPECT_EQ(std::wstring(text), value);
    }
}

#pragma pack(push, 2)
// With 2-byte packing an entry is 4 + 2 + 2 + 4 + 2 = 14 bytes. The group starts with a 6-byte
// header, so six entries make 6 + 84 = 90 bytes.
struct GroupEntry {
    BYTE width, height, colors, reserved;
    WORD planes, bit_count;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

TEST_F(SetupResources, TheIconGroupHoldsSixPngImages) {
    const std::string group = bytes(RT_GROUP_ICON, 32512);
    ASSERT_EQ(group.size(), 6 + 6 * sizeof(GroupEntry));
    const int sizes[] = {16, 24, 32, 48, 64, 256};
    for (WORD i = 0; i < 6; ++i) {
        GroupEntry entry;
        std::memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
        // The image ids are expected to run from 1 to 6, in the order of the sizes.
        EXPECT_EQ(entry.id, i + 1);
        // A width byte of 0 stands for 256, since one byte cannot hold that size.
        EXPECT_EQ(entry.width == 0 ? 256 : entry.width, sizes[i]);
        EXPECT_EQ(entry.bit_count, 32);
        const std::string image = bytes(RT_ICON, entry.id);
        EXPECT_EQ(image.size(), entry.bytes);
        // Each image must be stored as PNG data, which begins with the standard PNG signature.
        EXPECT_TRUE(image.starts_with("\x89PNG\r\n\x1a\n")) << "icon " << entry.id;
    }
}

}  // namespace
