/*
 * Checks register_uninstall and estimated_size by reading the uninstall key back as raw typed
 * bytes. The helpers encode expected values the way the registry stores them, and a list gives the
 * ten values in the order they are written. Tests cover a fresh key, rewriting a key that has old
 * and foreign values, stopping at the first failing write through a substituted value writer, and
 * the size estimate from the payload's plain size text.
 */
#include "setup/uninstall_registration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/identity.h"
#include "config/payload.h"
#include "machine_files.h"
#include "platform/error.h"
#include "platform/registry.h"

namespace molvex::setup {
namespace {

using platform::RegistryRoot;
namespace reg_type = platform::reg_type;

// A value as the registry holds it: its type and its bytes.
struct RegistryValue {
    std::uint32_t type;
    std::vector<std::byte> data;
    // Equal only when both the type and every byte match; PrintTo reports just the type and the
    // length.
    friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
    friend void PrintTo(const RegistryValue& v, std::ostream* out) {
        *out << "type " << v.type << ", " << v.data.size() << " bytes";
    }
};

RegistryValue sz(std::u16string_view text) {
    // UTF-16LE with a 16-bit terminator: for example, two units give six bytes, low byte first,
    // then two zeros.
    RegistryValue value{reg_type::REG_SZ, {}};
    for (char16_t unit : text) {
        value.data.push_back(static_cast<std::byte>(unit & 0xFF));
        value.data.push_back(static_cast<std::byte>(unit >> 8));
    }
    value.data.insert(value.data.end(), 2, std::byte{0});
    return value;
}

RegistryValue dword(std::uint32_t number) {
    RegistryValue value{reg_type::REG_DWORD, {}};
    // Little endian: dword(1) gives the bytes 01 00 00 00.
    for (int shift = 0; shift < 32; shift += 8) value.data.push_back(static_cast<std::byte>(number >> shift));
    return value;
}

// Each byte becomes one UTF-16 unit before encoding.
RegistryValue sz(std::string_view ascii) { return sz(std::u16string(ascii.begin(), ascii.end())); }

// Empty when either the key or the value is missing, which the failing-write test uses to show
// values that were never written.
std::optional<RegistryValue> stored(std::string_view name) {
    auto key = platform::RegistryKey::open(RegistryRoot::local_machine, uninstall_key);
    if (!key) return std::nullopt;
    auto value = key->read_value(name);
    if (!value) return std::nullopt;
    return RegistryValue{value->type, value->data};
}

constexpr std::string_view folder = "C:\\Program Files\\Molvex";
constexpr std::string_view exe = "C:\\Program Files\\Molvex\\Molvex.exe";
constexpr std::string_view uninstaller = "C:\\Program Files\\Molvex\\uninstall.exe";

const std::vector<std::pair<std::string, RegistryValue>>& expected_values() {
    // The order matches the order of writes, which the failing-write test relies on.
    static const std::vector<std::pair<std::string, RegistryValue>> values = {
        {"DisplayName", sz("Molvex")},
        {"DisplayVersion", sz(config::version)},
        {"Publisher", sz("Molvex")},
        {"DisplayIcon", sz(exe)},
        {"InstallLocation", sz(folder)},
        {"UninstallString", sz("\"C:\\Program Files\\Molvex\\uninstall.exe\" --uninstall")},
        {"URLInfoAbout", sz(config::about_url)},
        {"NoModify", dword(1)},
        {"NoRepair", dword(1)},
        {"EstimatedSize", dword(estimated_size(config::payload_plain_size_text()))},
    };
    return values;
}

using RegisterUninstall = testing::MachineFiles;

TEST_F(RegisterUninstall, AFreshMachineGetsExactlyTheTenValues) {
    ASSERT_TRUE(register_uninstall(folder, exe, uninstaller));
    for (const auto& [name, value] : expected_values()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(stored(name), value);
    }
    // Exactly ten names, so no other value is written.
    EXPECT_EQ(registry_value_names(RegistryRoot::local_machine, uninstall_key).size(), 10u);
}

TEST_F(RegisterUninstall, AnUpdateRewritesTheValuesAndKeepsOthers) {
    {
        auto key = platform::RegistryKey::create(RegistryRoot::local_machine, uninstall_key);
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->set_string("DisplayVersion", "1.0.0"));
        ASSERT_TRUE(key->set_string("InstallLocation", "D:\\Old\\Molvex"));
        // Comments is not one of the ten values; it must survive registration, so the key is
        // updated in place.
        ASSERT_TRUE(key->set_string("Comments", "added by someone else"));
    }
    ASSERT_TRUE(register_uninstall(folder, exe, uninstaller));
    for (const auto& [name, value] : expected_values()) EXPECT_EQ(stored(name), value) << name;
    EXPECT_EQ(stored("Comments"), sz("added by someone else"));
}

// Passes every write through, except that of one value, which fails as a full registry would.
class FailingAt : public UninstallValueWriter {
public:
    explicit FailingAt(std::string_view name) : name_(name) {}
    std::expected<void, std::string> set_string(platform::RegistryKey& key, std::string_view name,
                                                std::string_view text) const override {
        // Only the named value fails; every other write goes to the base writer.
        if (name == name_) return std::unexpected(platform::error_text({platform::win32::ERROR_DISK_FULL}));
        return UninstallValueWriter::set_string(key, name, text);
    }

private:
    // A view of the constructor argument, so the text it points to must outlive this writer.
    std::string_view name_;
};

TEST_F(RegisterUninstall, TheFirstFailingWriteEndsItWithTheBareErrorText) {
    // DisplayIcon is the fourth value in order, so the first three are stored and none after it.
    auto result = register_uninstall(folder, exe, uninstaller, FailingAt("DisplayIcon"));
    ASSERT_FALSE(result);
    // No prefix is added to the writer's error text.
    EXPECT_EQ(result.error(), platform::error_text({platform::win32::ERROR_DISK_FULL}));
    const auto& values = expected_values();
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i].first);
        if (i < 3) {
            EXPECT_EQ(stored(values[i].first), values[i].second);
        } else {
            EXPECT_EQ(stored(values[i].first), std::nullopt);
        }
    }
}

TEST(EstimatedSize, IsThePlainSizeInBytesShiftedRightByNine) {
    // 5133824 >> 9 is 10027, since 512 * 10027 = 5133824. 511 falls below one unit. Empty,
    // non-digit, signed, space-led and overflowing texts all give 0.
    const std::pair<std::string_view, std::uint32_t> cases[] = {
        {"5133824", 10027}, {"511", 0}, {"512", 1}, {"", 0}, {"12a", 0}, {"-512", 0}, {" 512", 0},
        {"99999999999999999999999", 0},
    };
    for (const auto& [text, size] : cases) EXPECT_EQ(estimated_size(text), size) << text;
}

}  // namespace
}  // namespace molvex::setup
