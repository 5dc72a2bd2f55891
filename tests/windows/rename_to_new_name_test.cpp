// A rename that never replaces, on the real system calls: what it refuses and a running executable.
#include <gtest/gtest.h>

#include "deadline.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/process.h"
#include "file_writes.h"
#include "scratch.h"

namespace molvex::platform {
namespace {

using RenameToNewName = testing::Scratch;

TEST_F(RenameToNewName, AnythingAlreadyAtTheNewNameStopsItAndBothStay) {
    const std::string from = path("from.bin");
    write_text(from, "from");
    write_text(path("file"), "kept");
    ASSERT_TRUE(create_directories(path("folder")));
    for (const char* taken : {"file", "folder"}) {
        SCOPED_TRACE(taken);
        // The same refusal applies whether the new name is taken by a file or by a folder. The
        // source keeps its four bytes after each attempt.
        EXPECT_EQ(rename_to_new_name(from, path(taken)).error(), OsError{win32::ERROR_ALREADY_EXISTS});
        EXPECT_EQ(file_attributes(from)->size, 4u);
    }
    EXPECT_EQ(file_attributes(path("file"))->size, 4u);
    EXPECT_TRUE(file_attributes(path("folder"))->directory);

    // A missing source and a missing parent folder at the destination give two different codes.
    EXPECT_EQ(rename_to_new_name(path("missing"), path("new")).error(), OsError{win32::ERROR_FILE_NOT_FOUND});
    EXPECT_EQ(rename_to_new_name(from, path("missing\\new")).error(), OsError{win32::ERROR_PATH_NOT_FOUND});
    ASSERT_TRUE(rename_to_new_name(from, path("new")));
    EXPECT_FALSE(file_attributes(from));
    EXPECT_EQ(file_attributes(path("new"))->size, 4u);
}

TEST_F(RenameToNewName, AFileHeldWithoutDeleteSharingStaysPut) {
    const std::string from = path("held.bin");
    auto held = create_for_writing(from, share::read | share::write);
    ASSERT_TRUE(held);
    // The file is held with read and write sharing but not remove, so renaming by name fails until
    // the handle is closed.
    EXPECT_EQ(rename_to_new_name(from, path("moved.bin")).error(), OsError{win32::ERROR_SHARING_VIOLATION});
    ASSERT_TRUE(held->close());
    EXPECT_TRUE(rename_to_new_name(from, path("moved.bin")));
}

TEST_F(RenameToNewName, ARunningExecutableMovesButCannotBeDeletedUntilItEnds) {
    const std::string exe = path("uninstall.exe");
    const std::string parting = path("uninstall-parting.old");
    ASSERT_TRUE(testing::copy_new(STANDIN_MOLVEX, exe));
    Command command;
    command.program = exe;
    command.creation_flags = creation_flags::CREATE_NO_WINDOW;
    auto running = start_process(command);
    ASSERT_TRUE(running);

    // A running executable's file can still be moved to a new name, but it cannot be deleted while
    // the process runs.
    ASSERT_TRUE(rename_to_new_name(exe, parting));
    EXPECT_FALSE(file_attributes(exe));
    EXPECT_EQ(delete_file(parting).error(), OsError{win32::ERROR_ACCESS_DENIED});

    ASSERT_TRUE(running->terminate(1));
    // The process must have exited before deleting, because access to the file is denied for as
    // long as it runs.
    ASSERT_TRUE(testing::exit_code_within(*running));
    EXPECT_TRUE(delete_file(parting));
}

}  // namespace
}  // namespace molvex::platform
