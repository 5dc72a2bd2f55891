/*
 * Exercises the Windows-style file calls against a machine folder on the host, checking each
 * result as a Win32 error code. The fixture rewrites two small files before every test, and
 * code_of turns a Status into 0 or its code so table rows can mix success and failure. Links,
 * unreadable names and deep trees are set up straight on the host through std::filesystem and
 * POSIX calls, then the tests check what the platform calls did to them. Table-driven tests
 * rewrite the files before each row so no row depends on an earlier one.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "deadline.h"
#include "file_writes.h"
#include "machine_files.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/thread.h"

namespace molvex::platform {
namespace {

namespace fs = std::filesystem;

// Views the text's characters as bytes without copying, so the string must outlive the span.
std::span<const std::byte> bytes(std::string_view text) { return std::as_bytes(std::span(text)); }

using testing::copy_new;
using testing::rename_new_over;
using testing::write_new;

class Files : public testing::MachineFiles {
protected:
    // file holds three bytes and other one byte, so a test can tell by content which one ended up
    // at a path.
    static constexpr std::string_view file = "C:\\Data\\file.bin";
    static constexpr std::string_view other = "C:\\Data\\other.bin";

    void SetUp() override {
        testing::MachineFiles::SetUp();
        write_file(file, {1, 2, 3});
        write_file(other, {9});
    }

    // Success maps to 0 and a failure to its code, so one expected number covers both outcomes.
    std::uint32_t code_of(const Status& status) { return status ? 0 : status.error().code; }
};

TEST_F(Files, AttributesFollowLinksAndTellFoldersAndHiddenNames) {
    write_file("C:\\Data\\.hidden", {1});
    fs::create_symlink(host(file), host("C:\\Data\\link.bin"));
    // The upper-case path through the link reports the target's 3 bytes: attributes follow links
    // and names ignore case.
    EXPECT_EQ(file_attributes("C:\\DATA\\LINK.BIN")->size, 3u);
    EXPECT_FALSE(file_attributes(file)->directory);
    EXPECT_TRUE(file_attributes("C:\\Data")->directory);
    EXPECT_EQ(file_attributes("C:\\Data")->size, 0u);
    // A leading dot counts as hidden.
    EXPECT_TRUE(file_attributes("C:\\Data\\.hidden")->hidden);
    EXPECT_EQ(file_attributes("C:\\Data\\missing").error().code, win32::ERROR_FILE_NOT_FOUND);
    // A missing last part gives ERROR_FILE_NOT_FOUND, while a missing parent folder gives
    // ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(file_attributes("C:\\Missing\\file").error().code, win32::ERROR_PATH_NOT_FOUND);
}

TEST_F(Files, ListsFolderEntries) {
    // Entries come back as bare names without "." or "..".
    EXPECT_EQ(list_directory("C:\\Data"), (std::vector<std::string>{"file.bin", "other.bin"}));
    write_file("C:\\Data\\Pr\xC3\xBC" "fung", {1});
    // Made on the host directly, since the platform calls only take names that are text.
    fs::create_directory(host("C:\\Data") + "/not\xFFtext");
    // The capital P sorts first, so names are ordered byte by byte rather than ignoring case.
    EXPECT_EQ(list_directory("C:\\Data"), (std::vector<std::string>{"Pr\xC3\xBC" "fung", "file.bin", "not\xEF\xBF\xBDtext",
                                                                   "other.bin"}))
        << "a host name that is not UTF-8 is listed all the same";
    EXPECT_EQ(list_directory("C:\\Missing").error().code, win32::ERROR_PATH_NOT_FOUND);
    // Listing a file rather than a folder gives ERROR_DIRECTORY.
    EXPECT_EQ(list_directory(file).error().code, win32::ERROR_DIRECTORY);
}

TEST_F(Files, CreatesFoldersWithTheirParentsButNotOverAFile) {
    EXPECT_TRUE(create_directories("C:\\New\\Deeper\\Deepest"));
    EXPECT_TRUE(create_directories("C:\\new\\deeper")) << "an existing folder is success";
    EXPECT_TRUE(file_exists("C:\\New\\Deeper\\Deepest"));
    // A file at the path, or at any parent of it, counts as already existing rather than as a
    // missing path.
    EXPECT_EQ(create_directories(file).error().code, win32::ERROR_ALREADY_EXISTS);
    EXPECT_EQ(create_directories("C:\\Data\\file.bin\\Sub").error().code, win32::ERROR_ALREADY_EXISTS);
    // An unmapped drive letter is a missing path.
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
    // A folder cannot be opened for writing; deleting one below is refused with the same code.
    EXPECT_EQ(create_for_writing("C:\\Data", share::none).error().code, win32::ERROR_ACCESS_DENIED);

    ASSERT_TRUE(copy_new(file, "C:\\Data\\copy.bin"));
    EXPECT_EQ(read_file("C:\\Data\\copy.bin"), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
    EXPECT_EQ(code_of(copy_new("C:\\Data\\none", "C:\\Data\\copy.bin")), win32::ERROR_FILE_NOT_FOUND);

    ASSERT_TRUE(delete_file(file));
    EXPECT_EQ(code_of(delete_file(file)), win32::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(code_of(delete_file("C:\\Data")), win32::ERROR_ACCESS_DENIED);
}

TEST_F(Files, ShareModesDecideWhatOthersMayDoWhileAFileIsOpen) {
    // Tries a second create_for_writing on the held file and reports only whether it opened.
    const auto open_again = [&](std::uint32_t mode) { return create_for_writing(file, mode).has_value(); };
    const std::string fresh = "C:\\Data\\fresh.bin";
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
        {share::write, "rename away", [&] { return code_of(rename_to_new_name(file, "C:\\Data\\moved")); }, 32},
        {share::write | share::remove, "rename away", [&] { return code_of(rename_to_new_name(file, "C:\\Data\\moved")); }, 0},
        {share::write, "rename over", [&] { return code_of(rename_new_over(fresh, file)); }, 32},
        {share::write | share::remove, "rename over", [&] { return code_of(rename_new_over(fresh, file)); }, 0},
        {share::none, "copy from", [&] { return code_of(copy_new(file, "C:\\Data\\copy")); }, 32},
        {share::read, "copy from", [&] { return code_of(copy_new(file, "C:\\Data\\copy")); }, 0},
        {share::write, "copy over", [&] { return code_of(copy_new(other, file)); }, 32},
        {share::remove, "copy over", [&] { return code_of(copy_new(other, file)); }, 0},
    };
    // Each row rewrites both files and clears moved, so an earlier row's delete, rename or copy
    // cannot change the next; the open-again rows turn failure into 32, the code the table expects
    // for every refused act.
    for (const auto& c : cases) {
        write_file(file, {1, 2, 3});
        write_file(other, {9});
        static_cast<void>(delete_file("C:\\Data\\moved"));
        auto held = create_for_writing(file, c.held_with);
        ASSERT_TRUE(held);
        EXPECT_EQ(c.act(), c.expected) << c.name << " while held with share mode " << c.held_with;
        // The held handle must close before the next row rewrites the file, or that write would
        // meet the row's share mode.
        ASSERT_TRUE(held->close());
    }
    // Closed, the file is free again.
    EXPECT_TRUE(delete_file(file));
}

TEST_F(Files, ARunningExecutableCannotBeReplacedOrDeleted) {
    const std::string exe = "C:\\Program Files\\Molvex\\Molvex.exe";
    fs::create_directories(host("C:\\Program Files\\Molvex"));
    // A copy of the host's sleep at the Windows path lets start_process run a real program as that
    // executable.
    fs::copy_file("/bin/sleep", host(exe));
    auto running = start_process({exe, {"infinity"}, std::nullopt, std::nullopt, 0, {}});
    ASSERT_TRUE(running);
    write_file("C:\\Program Files\\Molvex\\Molvex.exe.new", {1});

    // While the process runs, replacing, deleting or copying over its image is each refused as
    // access denied.
    EXPECT_EQ(code_of(rename_new_over("C:\\Program Files\\Molvex\\Molvex.exe.new", exe)), win32::ERROR_ACCESS_DENIED);
    EXPECT_EQ(code_of(delete_file(exe)), win32::ERROR_ACCESS_DENIED);
    EXPECT_EQ(code_of(copy_new(other, exe)), win32::ERROR_ACCESS_DENIED);
    EXPECT_EQ(delete_tree("C:\\Program Files\\Molvex").error(), (TreeDeleteFailure{exe, {win32::ERROR_ACCESS_DENIED}}))
        << "the first entry that stays is named";
    EXPECT_TRUE(file_exists(exe));
    EXPECT_FALSE(file_exists("C:\\Program Files\\Molvex\\Molvex.exe.new")) << "the tree's other files still go";

    // Terminating and then waiting for the exit code makes sure the image is no longer held before
    // it is replaced and deleted.
    ASSERT_TRUE(running->terminate(1));
    ASSERT_TRUE(testing::exit_code_within(*running));
    EXPECT_TRUE(rename_new_over("C:\\Program Files\\Molvex\\Molvex.exe.new", exe));
    EXPECT_TRUE(delete_file(exe));
}

TEST_F(Files, WritingOverALinkReplacesTheLinkAndLeavesWhatItNames) {
    write_file("C:\\Outside\\target.txt", {7});
    const struct {
        std::string name;
        // Creates the link on the host at the given Windows path.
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
        {"create", [](const std::string& at) { return write_new(at); }},
        {"copy", [&](const std::string& at) { return copy_new(other, at); }},
        {"rename by handle", [](const std::string& at) { return rename_new_over("C:\\Data\\fresh.bin", at); }},
    };
    // Every writer is tried over every kind of link: afterwards the path must hold a plain entry,
    // the outside file must be unchanged and the dangling target never created; removing the entry
    // lets the next plant start from nothing.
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
    // These links point outside the tree and TreeLink is itself a folder link, so following any of
    // them would delete keep.txt.
    fs::create_directory_symlink(host("C:\\Outside"), host("C:\\Tree\\a\\to-outside"));
    fs::create_symlink(host("C:\\Outside\\keep.txt"), host("C:\\Tree\\file-link"));
    fs::create_directory_symlink(host("C:\\Outside"), host("C:\\TreeLink"));

    ASSERT_TRUE(delete_tree("C:\\Tree"));
    EXPECT_FALSE(file_exists("C:\\Tree"));
    ASSERT_TRUE(delete_tree("C:\\TreeLink"));
    // symlink_status looks at the link entry itself, since exists would follow it to the still
    // present folder.
    EXPECT_FALSE(fs::exists(fs::symlink_status(host("C:\\TreeLink"))));
    EXPECT_TRUE(file_exists("C:\\Outside\\keep.txt"));

    // A missing top is reported as not found, naming the top itself, and a file as the top gives
    // ERROR_DIRECTORY.
    EXPECT_EQ(delete_tree("C:\\Tree").error(), (TreeDeleteFailure{"C:\\Tree", {win32::ERROR_FILE_NOT_FOUND}}));
    EXPECT_EQ(delete_tree("C:\\Outside\\keep.txt").error(),
              (TreeDeleteFailure{"C:\\Outside\\keep.txt", {win32::ERROR_DIRECTORY}}));
}

TEST_F(Files, ReadOnlyEntriesAreDeletedReplacedAndMoved) {
    const struct {
        std::string name;
        std::function<Status()> act;
        std::uint32_t expected;
    } cases[] = {
        {"delete", [&] { return delete_file(file); }, 0},
        {"create over", [&] { return write_new(file); }, 0},
        {"copy over", [&] { return copy_new(other, file); }, 0},
        {"rename by handle over", [&] { return rename_new_over("C:\\Data\\fresh.bin", file); }, 0},
        {"rename away", [&] { return rename_to_new_name(file, "C:\\Data\\moved.bin"); }, 0},
    };
    // Each act runs on a freshly written read-only copy of file and must succeed despite the
    // attribute.
    for (const auto& c : cases) {
        write_file(file, {1, 2, 3});
        write_file(other, {9});
        make_read_only(file);
        EXPECT_EQ(code_of(c.act()), c.expected) << c.name;
        // With every expected code 0 the file must have changed or gone; a nonzero code would
        // require its three bytes left in place.
        const bool untouched = file_exists(file) && read_file(file) == std::vector<std::uint8_t>{1, 2, 3};
        EXPECT_EQ(untouched, c.expected != 0) << c.name;
    }
    ASSERT_TRUE(copy_new(other, "C:\\Data\\copy.bin"));
    make_read_only(other);
    // The second copy overwrites copy.bin from a source that is now read-only.
    ASSERT_TRUE(copy_new(other, "C:\\Data\\copy.bin"));
    EXPECT_NE(fs::status(host("C:\\Data\\copy.bin")).permissions() & fs::perms::owner_write, fs::perms::none)
        << "a copy is written through its handle, so it does not take the attribute";

    write_file("C:\\Tree\\Locked\\pack.idx", {1});
    write_file("C:\\Tree\\top.txt", {2});
    make_read_only("C:\\Tree\\Locked\\pack.idx");
    make_read_only("C:\\Tree\\top.txt");
    make_read_only("C:\\Tree\\Locked");
    // Read-only files and a read-only folder inside the tree must not stop delete_tree.
    ASSERT_TRUE(delete_tree("C:\\Tree"));
    EXPECT_FALSE(file_exists("C:\\Tree"));
}

// A chain of folders named "d", made relative to each other: the host refuses paths that long.
void make_deep_tree(const std::string& top, int depth) {
    // Each level is made and opened relative to the previous folder's descriptor, so no path
    // string grows with the depth.
    fs::create_directories(top);
    int folder = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (int level = 0; level < depth; ++level) {
        ASSERT_EQ(::mkdirat(folder, "d", 0777), 0);
        const int next = ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        ASSERT_GE(next, 0);
        folder = next;
    }
    // leaf.txt makes the deepest folder non-empty, so the deletion has a file to remove at the
    // bottom.
    const int leaf = ::openat(folder, "leaf.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    ::close(leaf);
    ::close(folder);
}

// The process's limit of open descriptors, put back when the test ends.
class DescriptorLimit {
public:
    // The soft limit is capped at the hard limit, which setrlimit does not let a soft value
    // exceed: asking for 4200 under a hard limit of 1024 sets 1024.
    explicit DescriptorLimit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit changed = saved_;
        changed.rlim_cur = std::min(soft, saved_.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &changed);
    }
    // Restores the limit read at construction, so later tests get their descriptors back.
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    // Not copyable, so exactly one destructor restores the saved limit.
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

private:
    rlimit saved_{};
};

TEST_F(Files, AVeryDeepTreeGoesOnASmallStack) {
    make_deep_tree(host("C:\\Deep"), 4000);
    // The next test shows delete_tree needing descriptors that grow with depth, so 4200 leaves
    // room for 4000 levels plus the process's own.
    const DescriptorLimit enough(4200);
    // Stays empty if the thread never ran the deletion, which the next assertion catches.
    std::optional<std::expected<void, TreeDeleteFailure>> deleted;
    // A 1 MiB thread stack: removing 4000 levels must fit in it.
    ASSERT_TRUE(run_on_new_thread(1024 * 1024, "delete", [&] { deleted = delete_tree("C:\\Deep"); }));
    ASSERT_TRUE(deleted);
    // The message is only built when the check fails, so error() is read only when there is one.
    EXPECT_TRUE(*deleted) << failure_text(deleted->error());
    EXPECT_FALSE(file_exists("C:\\Deep"));
}

TEST_F(Files, ATreeDeeperThanTheHandlesLeftFailsNamingTheEntry) {
    make_deep_tree(host("C:\\Deep"), 300);
    std::expected<void, TreeDeleteFailure> deleted;
    {
        // The low limit lives only in this block, so the checks and the second delete below run
        // with the full limit.
        const DescriptorLimit few(256);
        deleted = delete_tree("C:\\Deep");
    }
    ASSERT_FALSE(deleted);
    EXPECT_EQ(deleted.error().error, OsError{win32::ERROR_TOO_MANY_OPEN_FILES});
    const std::string& entry = deleted.error().entry;
    // The entry is some folder below the top levels, where descriptors ran out; its exact depth
    // depends on how many the process already holds.
    EXPECT_TRUE(entry.starts_with("C:\\Deep\\d\\d\\")) << entry;
    EXPECT_TRUE(file_exists(entry)) << "the folder it could not open is still there";
    EXPECT_EQ(failure_text(deleted.error()),
              "Could not remove " + entry + ": " + error_text(OsError{win32::ERROR_TOO_MANY_OPEN_FILES}));
    EXPECT_TRUE(file_exists("C:\\Deep")) << "a folder whose contents stayed stays";

    EXPECT_TRUE(delete_tree("C:\\Deep")) << "with handles enough it goes";
    EXPECT_FALSE(file_exists("C:\\Deep"));
}

TEST_F(Files, TheCanonicalPathResolvesLinksAndLetterCase) {
    fs::create_directories(host("C:\\Program Files\\Molvex"));
    write_file("C:\\Program Files\\Molvex\\Molvex.exe", {1});
    fs::create_directory_symlink(host("C:\\Program Files"), host("C:\\Apps"));
    // A lower-case path through the Apps link resolves to the real folder, with the letter case on
    // disk and the verbatim prefix.
    EXPECT_EQ(canonical_path("c:\\apps\\MOLVEX\\molvex.exe"), "\\\\?\\C:\\Program Files\\Molvex\\Molvex.exe");
    EXPECT_EQ(canonical_path("C:\\Program Files\\Molvex\\Missing.exe").error().code, win32::ERROR_FILE_NOT_FOUND);
    fs::create_directories(root() + "/unc/server/share");
    // A UNC name maps below root/unc and comes back in the case the share has on disk, with the
    // UNC verbatim prefix.
    EXPECT_EQ(canonical_path("\\\\SERVER\\share"), "\\\\?\\UNC\\server\\share");
}

}  // namespace
}  // namespace molvex::platform
