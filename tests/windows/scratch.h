// Scratch: a GoogleTest fixture with a folder of its own under C:\molvex-tests and a registry key
// of its own under HKEY_CURRENT_USER\Software\MolvexTests, both removed after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/registry.h"

namespace molvex::testing {

class Scratch : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::string("C:\\molvex-tests\\") + test->test_suite_name() + "." + test->name();
        key_ = std::string("Software\\MolvexTests\\") + test->test_suite_name() + "." + test->name();
        static_cast<void>(platform::delete_tree(folder_));
        ASSERT_TRUE(platform::create_directories(folder_));
    }
    void TearDown() override {
        static_cast<void>(platform::delete_tree(folder_));
        static_cast<void>(platform::delete_registry_tree(platform::RegistryRoot::current_user, key_));
    }

    // A path inside the scratch folder.
    std::string path(std::string_view name) const { return folder_ + "\\" + std::string(name); }
    const std::string& folder() const { return folder_; }
    const std::string& key() const { return key_; }

    static void write_text(const std::string& path, std::string_view text) {
        auto file = platform::create_for_writing(path, platform::share::none);
        ASSERT_TRUE(file) << path;
        ASSERT_TRUE(file->write(std::as_bytes(std::span(text.data(), text.size()))));
        ASSERT_TRUE(file->close());
    }

private:
    std::string folder_;
    std::string key_;
};

}  // namespace molvex::testing
