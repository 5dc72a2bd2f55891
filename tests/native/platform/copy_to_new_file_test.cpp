// A copy that stays open until it has its final name, and that is whole or fails.
#include <gtest/gtest.h>

#include <filesystem>

#include "machine_files.h"
#include "platform/error.h"
#include "platform/files.h"

namespace molvex::platform {
namespace {

using CopyToNewFile = testing::MachineFiles;

// The copy is made under a name beside the target and held open with read sharing only, so
// deleting it is refused while the old target keeps its byte. After rename_to the same handle
// guards the final name, and only close releases it; the temporary name no longer exists.
TEST_F(CopyToNewFile, IsHeldWithItsShareModeUntilRenamedOverTheOldFile) {
    write_file("C:\\Data\\source.bin", {1, 2, 3, 4});
    write_file("C:\\Data\\final.bin", {9});
    auto copy = copy_to_new_file("C:\\Data\\source.bin", "C:\\Data\\final.bin.new", share::read);
    ASSERT_TRUE(copy);
    EXPECT_EQ(delete_file("C:\\Data\\final.bin.new").error().code, win32::ERROR_SHARING_VIOLATION);
    EXPECT_EQ(read_file("C:\\Data\\final.bin"), std::vector<std::uint8_t>{9}) << "the old file stays until the rename";

    ASSERT_TRUE(copy->rename_to("C:\\Data\\final.bin"));
    EXPECT_EQ(delete_file("C:\\Data\\final.bin").error().code, win32::ERROR_SHARING_VIOLATION) << "still held";
    ASSERT_TRUE(copy->close());
    EXPECT_EQ(read_file("C:\\Data\\final.bin"), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_FALSE(file_exists("C:\\Data\\final.bin.new"));
}

TEST_F(CopyToNewFile, FailsWhenTheCopyIsNotTheSizeOfTheSourceAsOpened) {
    ASSERT_TRUE(create_directories("C:\\Data"));
    // The host reports such a file as empty and yields its text when read.
    auto copy = copy_to_new_file("Z:\\proc\\self\\status", "C:\\Data\\status.copy", share::read);
    ASSERT_FALSE(copy);
    // Because the bytes read differ from the size seen when the source was opened, the call fails
    // with ERROR_HANDLE_EOF and returns no copy handle.
    EXPECT_EQ(copy.error().code, win32::ERROR_HANDLE_EOF);
}

TEST_F(CopyToNewFile, NeverRemovesItsSourceAsTheTargetsOldEntry) {
    write_file("C:\\Data\\source.bin", {1});
    std::filesystem::create_symlink(host("C:\\Data\\source.bin"), host("C:\\Data\\link.bin"));
    // The target differs from the source only in letter case, so it names the same file; replacing
    // that entry would remove the source, and the call refuses with a sharing violation.
    EXPECT_EQ(copy_to_new_file("C:\\Data\\source.bin", "C:\\DATA\\SOURCE.BIN", share::read).error().code,
              win32::ERROR_SHARING_VIOLATION);
    // Copying a link onto its own name replaces the link entry with a plain file, and the file it
    // pointed at keeps its single byte.
    ASSERT_TRUE(copy_to_new_file("C:\\Data\\link.bin", "C:\\Data\\link.bin", share::read)) << "the link is replaced";
    EXPECT_EQ(read_file("C:\\Data\\source.bin"), std::vector<std::uint8_t>{1});
}

}  // namespace
}  // namespace molvex::platform
