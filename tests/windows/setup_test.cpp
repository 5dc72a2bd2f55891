// The engine on Windows: unpacking the payload and a whole installation into a folder under C:\,
// with its shortcuts and its registry entries.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/identity.h"
#include "config/payload.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/registry.h"
#include "scratch.h"
#include "setup/install_worker.h"
#include "setup/payload.h"
#include "setup/shortcut.h"
#include "setup/uninstall_registration.h"

namespace molvex::setup {
namespace {

using platform::RegistryKey;
using platform::RegistryRoot;

std::vector<std::string> steps;
const ProgressSink record = [](std::string_view step, double) {
    if (steps.empty() || steps.back() != step) steps.emplace_back(step);
};

using Unpacking = testing::Scratch;

TEST_F(Unpacking, TheEmbeddedPayloadLandsBesideTheFolderVerified) {
    steps.clear();
    ASSERT_TRUE(extract_payload(record, folder(), embedded_payload(), std::chrono::milliseconds(0)));
    auto unpacked = platform::file_attributes(path("Molvex.exe.new"));
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(std::to_string(unpacked->size), config::payload_plain_size_text());
    EXPECT_EQ(steps, std::vector<std::string>{"extract"});
}

TEST_F(Unpacking, ADigestThatDoesNotMatchLeavesNoFile) {
    Payload wrong = embedded_payload();
    const std::string zeros(64, '0');
    wrong.sha256_hex = zeros;
    EXPECT_FALSE(extract_payload(record, folder(), wrong, std::chrono::milliseconds(0)));
    EXPECT_FALSE(platform::file_attributes(path("Molvex.exe.new")));
}

// A whole installation; the product's own keys and links are removed before and after.
class Installation : public testing::Scratch {
protected:
    void SetUp() override {
        Scratch::SetUp();
        remove_product();
    }
    void TearDown() override {
        remove_product();
        Scratch::TearDown();
    }
    static void remove_product() {
        static_cast<void>(platform::delete_registry_tree(RegistryRoot::local_machine, uninstall_key));
        static_cast<void>(platform::delete_registry_tree(RegistryRoot::current_user, settings_key));
        const ShortcutPaths links = shortcut_paths();
        static_cast<void>(platform::delete_file(links.start_menu));
        if (links.desktop) static_cast<void>(platform::delete_file(*links.desktop));
    }
};

TEST_F(Installation, PlacesMolvexTheUninstallerLinksAndRegistration) {
    steps.clear();
    const std::string dir = path("Programs\\Molvex");
    auto installed = perform_install(record, dir, "light", true, embedded_payload(), std::chrono::milliseconds(0));
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(*installed, dir);
    EXPECT_EQ(steps, (std::vector<std::string>{"prepare", "extract", "shortcuts", "register", "done"}));

    EXPECT_EQ(std::to_string(platform::file_attributes(dir + "\\Molvex.exe")->size), config::payload_plain_size_text());
    EXPECT_FALSE(platform::file_attributes(dir + "\\Molvex.exe.new"));
    EXPECT_EQ(platform::file_attributes(dir + "\\uninstall.exe")->size,
              platform::file_attributes(*platform::current_exe_path())->size);

    const ShortcutPaths links = shortcut_paths();
    EXPECT_TRUE(platform::file_attributes(links.start_menu)) << links.start_menu;
    ASSERT_TRUE(links.desktop);
    EXPECT_TRUE(platform::file_attributes(*links.desktop)) << *links.desktop;

    auto entry = RegistryKey::open(RegistryRoot::local_machine, uninstall_key);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->read_text("DisplayVersion"), std::string(config::version));
    EXPECT_EQ(entry->read_text("InstallLocation"), dir);
    EXPECT_EQ(RegistryKey::open(RegistryRoot::current_user, settings_key)->read_text(theme_value), "light");
}

TEST_F(Installation, AnUpdateOverwritesInPlace) {
    const std::string dir = path("Molvex");
    ASSERT_TRUE(perform_install(record, dir, "dark", false, embedded_payload(), std::chrono::milliseconds(0)));
    auto again = perform_install(record, dir, "system", false, embedded_payload(), std::chrono::milliseconds(0));
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, dir);
    EXPECT_EQ(RegistryKey::open(RegistryRoot::current_user, settings_key)->read_text(theme_value), "system");
    const ShortcutPaths links = shortcut_paths();
    ASSERT_TRUE(links.desktop);
    EXPECT_FALSE(platform::file_attributes(*links.desktop));
}

}  // namespace
}  // namespace molvex::setup
