#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "deadline.h"
#include "machine_files.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/process.h"

namespace molvex::platform {
namespace {

namespace fs = std::filesystem;

std::span<const std::byte> bytes(std::string_view text) { return std::as_bytes(std::span(text)); }

class Files : public testing::MachineFiles {
protected:
    static constexpr std::string_view file = "C:\\Data\\file.bin";
    static constexpr std::string_view other = "C:\\Data\\other.bin";

    void SetUp() override {
        testing::MachineFiles::SetUp();
        write_file(file, {1, 2, 3});
        write_file(other, {9});
    }

    std::uint32_t code_of(const Status& status) { return status ? 0 : status.error().code; }
};

TEST_F(Files, AttributesFollowLinksAndTellFoldersAndHiddenNames) {
    write_file("C:\\Data\\.hidden", {1});
    fs::create_symlink(host(file), host("C:\\Data\\link.bin"));
    EXPECT_EQ(file_attributes("C:\\DATA\\LINK.BIN")->size, 3u);
    EXPECT_FALSE(file_attributes(file)->directory);
    EXPECT_TRUE(file_attributes("C:\\Data")->directory);
    EXPECT_EQ(file_attributes("C:\\Data")->size, 0u);
    EXPECT_TRUE(file_attributes("C:\\Data\\.hidden")->hidden);
    EXPECT_EQ(file_attributes("C:\\Data\\missing").error().code, win32::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(file_attributes("C:\\Missing\\file").error().code, win32::ERROR_PATH_NOT_FOUND);
}

TEST_F(Files, ListsFolderEntries) {
    EXPECT_EQ(list_directory("C:\\Data"), (std::vector<std::string>{"file.bin", "other.bin"}));
    EXPECT_EQ(list_directory("C:\\Missing").error().code, win32::ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(list_directory(file).error().code, win32::ERROR_DIRECTORY);
}

TEST_F(Files, CreatesFoldersWithTheirParentsButNotOverAFile) {
    EXPECT_TRUE(create_directories("C:\\New\\Deeper\\Deepest"));
    EXPECT_TRUE(create_directories("C:\\new\\deeper")) << "an existing folder is success";
    EXPECT_TRUE(file_exists("C:\\New\\Deeper\\Deepest"));
    EXPECT_EQ(create_directories(file).error().code, win32::ERROR_ALREADY_EXISTS);
    EXPECT_EQ(create_directories("C:\\Data\\file.bin\\Sub").error().code, win32::ERROR_ALREADY_EXISTS);
    EXPECT_EQ(create_directories("Q:\\New").error().code, win32::ERROR_PATH_NOT_FOUND);
}

TEST_F(Files, WritesTruncateAndReplace) {
    {
        auto out = create_for_writing(file, share::read);
        ASSERT_TRUE(out);
        ASSERT_TRUE(out->write(bytes("new")));
        ASSERT_TRUE(out->close());
        EXPECT_TRUE(out->close()) << "a second close does nothing";
    }
    EXPECT_EQ(read_file(file), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
    EXPECT_EQ(create_for_writing("C:\\Missing\\x", share::none).error().code, win32::ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(create_for_writing("C:\\Data", share::none).error().code, win32::ERROR_ACCESS_DENIED);

    ASSERT_TRUE(rename_replace(other, file));
    EXPECT_EQ(read_file(file), (std::vector<std::uint8_t>{9}));
    EXPECT_FALSE(file_exists(other));
    EXPECT_EQ(code_of(rename_replace(other, file)), win32::ERROR_FILE_NOT_FOUND);

    ASSERT_TRUE(copy_file(file, "C:\\Data\\copy.bin"));
    EXPECT_EQ(read_file("C:\\Data\\copy.bin"), (std::vector<std::uint8_t>{9}));
    EXPECT_EQ(code_of(copy_file("C:\\Data\\none", "C:\\Data\\copy.bin")), win32::ERROR_FILE_NOT_FOUND);

    ASSERT_TRUE(delete_file(file));
    EXPECT_EQ(code_of(delete_file(file)), win32::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(code_of(delete_file("C:\\Data")), win32::ERROR_ACCESS_DENIED);
}

TEST_F(Files, ShareModesDecideWhatOthersMayDoWhileAFileIsOpen) {
    const auto open_again = [&](std::uint32_t mode) { return create_for_writing(file, mode).has_value(); };
    const struct {
        std::uint32_t held_with;
        std::string name;
        std::function<std::uint32_t()> act;
        std::uint32_t expected;
    } cases[] = {
        // Writing creates the file new, so the entry there must go first: that takes delete sharing.
        {share::none, "open again", [&] { return open_again(share::write) ? 0u : 32u; }, 32},
        {share::write, "open again", [&] { return open_again(share::write) ? 0u : 32u; }, 32},
        {share::remove, "open again", [&] { return open_again(share::none) ? 0u : 32u; }, 0},
        {share::write, "delete", [&] { return code_of(delete_file(file)); }, 32},
        {share::remove, "delete", [&] { return code_of(delete_file(file)); }, 0},
        {share::write, "rename away", [&] { return code_of(rename_replace(file, "C:\\Data\\moved")); }, 32},
        {share::write, "rename over", [&] { return code_of(rename_replace(other, file)); }, 32},
        {share::write | share::remove, "rename over", [&] { return code_of(rename_replace(other, file)); }, 0},
        {share::none, "copy from", [&] { return code_of(copy_file(file, "C:\\Data\\copy")); }, 32},
        {share::read, "copy from", [&] { return code_of(copy_file(file, "C:\\Data\\copy")); }, 0},
        {share::write, "copy over", [&] { return code_of(copy_file(other, file)); }, 32},
        {share::remove, "copy over", [&] { return code_of(copy_file(other, file)); }, 0},
    };
    for (const auto& c : cases) {
        write_file(file, {1, 2, 3});
        write_file(other, {9});
        auto held = create_for_writing(file, c.held_with);
        ASSERT_TRUE(held);
        EXPECT_EQ(c.act(), c.expected) << c.name << " while held with share mode " << c.held_with;
        ASSERT_TRUE(held->close());
    }
    // Closed, the file is free again.
    EXPECT_TRUE(delete_file(file));
}

TEST_F(Files, ARunningExecutableCannotBeReplacedOrDeleted) {
    const std::string exe = "C:\\Program Files\\Molvex\\Molvex.exe";
    fs::create_directories(host("C:\\Program Files\\Molvex"));
    fs::copy_file("/bin/sleep", host(exe));
    auto running = start_process({exe, {"infinity"}, std::nullopt, std::nullopt, 0, {}});
    ASSERT_TRUE(running);
    write_file("C:\\Program Files\\Molvex\\Molvex.exe.new", {1});

    EXPECT_EQ(code_of(rename_replace("C:\\Program Files\\Molvex\\Molvex.exe.new", exe)), win32::ERROR_ACCESS_DENIED);
    EXPECT_EQ(code_of(delete_file(exe)), win32::ERROR_ACCESS_DENIED);
    EXPECT_EQ(code_of(copy_file(other, exe)), win32::ERROR_ACCESS_DENIED);
    EXPECT_EQ(code_of(delete_tree("C:\\Program Files\\Molvex")), win32::ERROR_ACCESS_DENIED);
    EXPECT_TRUE(file_exists(exe));
    EXPECT_FALSE(file_exists("C:\\Program Files\\Molvex\\Molvex.exe.new")) << "the tree's other files still go";

    ASSERT_TRUE(running->terminate(1));
    ASSERT_TRUE(testing::exit_code_within(*running));
    write_file("C:\\Program Files\\Molvex\\Molvex.exe.new", {1});
    EXPECT_TRUE(rename_replace("C:\\Program Files\\Molvex\\Molvex.exe.new", exe));
    EXPECT_TRUE(delete_file(exe));
}

TEST_F(Files, WritingOverALinkReplacesTheLinkAndLeavesWhatItNames) {
    write_file("C:\\Outside\\target.txt", {7});
    const struct {
        std::string name;
        std::function<void(const std::string&)> plant;
    } links[] = {
        {"link to a file", [&](const std::string& at) { fs::create_symlink(host("C:\\Outside\\target.txt"), host(at)); }},
        {"link to a folder", [&](const std::string& at) { fs::create_directory_symlink(host("C:\\Outside"), host(at)); }},
        {"dangling link", [&](const std::string& at) { fs::create_symlink(host("C:\\Outside\\none.txt"), host(at)); }},
    };
    const struct {
        std::string name;
        std::function<Status(const std::string&)> write;
    } writers[] = {
        {"create", [](const std::string& at) -> Status {
             auto out = create_for_writing(at, share::read);
             if (!out) return std::unexpected(out.error());
             if (auto wrote = out->write(bytes("new")); !wrote) return wrote;
             return out->close();
         }},
        {"copy", [&](const std::string& at) { return copy_file(other, at); }},
        {"rename by handle", [](const std::string& at) -> Status {
             auto out = create_for_writing("C:\\Data\\fresh.bin", share::read);
             if (!out) return std::unexpected(out.error());
             if (auto renamed = out->rename_to(at); !renamed) return renamed;
             return out->close();
         }},
    };
    for (const auto& link : links) {
        for (const auto& writer : writers) {
            const std::string at = "C:\\Data\\planted";
            link.plant(at);
            EXPECT_TRUE(writer.write(at)) << writer.name << " over a " << link.name;
            EXPECT_FALSE(fs::is_symlink(fs::symlink_status(host(at)))) << writer.name << " over a " << link.name;
            EXPECT_EQ(read_file("C:\\Outside\\target.txt"), (std::vector<std::uint8_t>{7}));
            EXPECT_FALSE(file_exists("C:\\Outside\\none.txt"));
            fs::remove(host(at));
        }
    }
    fs::create_directories(host("C:\\Data\\Sub"));
    EXPECT_EQ(create_for_writing("C:\\Data\\Sub", share::none).error().code, win32::ERROR_ACCESS_DENIED)
        << "a real folder is not removed";
}

TEST_F(Files, DeletingATreeRemovesLinksWithoutFollowingThem) {
    write_file("C:\\Outside\\keep.txt", {1});
    write_file("C:\\Tree\\a\\b\\file.txt", {2});
    write_file("C:\\Tree\\.hidden", {3});
    fs::create_directory_symlink(host("C:\\Outside"), host("C:\\Tree\\a\\to-outside"));
    fs::create_symlink(host("C:\\Outside\\keep.txt"), host("C:\\Tree\\file-link"));
    fs::create_directory_symlink(host("C:\\Outside"), host("C:\\TreeLink"));

    ASSERT_TRUE(delete_tree("C:\\Tree"));
    EXPECT_FALSE(file_exists("C:\\Tree"));
    ASSERT_TRUE(delete_tree("C:\\TreeLink"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(host("C:\\TreeLink"))));
    EXPECT_TRUE(file_exists("C:\\Outside\\keep.txt"));

    EXPECT_EQ(code_of(delete_tree("C:\\Tree")), win32::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(code_of(delete_tree("C:\\Outside\\keep.txt")), win32::ERROR_DIRECTORY);
}

TEST_F(Files, TheCanonicalPathResolvesLinksAndLetterCase) {
    fs::create_directories(host("C:\\Program Files\\Molvex"));
    write_file("C:\\Program Files\\Molvex\\Molvex.exe", {1});
    fs::create_directory_symlink(host("C:\\Program Files"), host("C:\\Apps"));
    EXPECT_EQ(canonical_path("c:\\apps\\MOLVEX\\molvex.exe"), "\\\\?\\C:\\Program Files\\Molvex\\Molvex.exe");
    EXPECT_EQ(canonical_path("C:\\Program Files\\Molvex\\Missing.exe").error().code, win32::ERROR_FILE_NOT_FOUND);
    fs::create_directories(root() + "/unc/server/share");
    EXPECT_EQ(canonical_path("\\\\SERVER\\share"), "\\\\?\\UNC\\server\\share");
}

}  // namespace
}  // namespace molvex::platform
