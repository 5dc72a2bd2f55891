// The Win32 platform layer on the real system calls: files and share modes, the registry,
// processes, the environment, the known folders, the digest and the window icon.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <thread>

#include "platform/environment.h"
#include "platform/error.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "platform/utf16.h"
#include "platform/window_icon.h"
#include "file_writes.h"
#include "scratch.h"
#include "win32_calls.h"

namespace molvex::platform {
namespace {

using testing::Scratch;

// The wording is the system's own and differs between Windows and Wine; its form does not.
TEST(Win32ErrorText, IsTheSystemMessageWithItsCode) {
    // Each of three codes is checked against the system's own message, which must end with a
    // period and CRLF. error_text must equal that message with its last two characters (the CRLF)
    // dropped, followed by " (os error N)" with N in decimal.
    for (const std::uint32_t code : {2u, 5u, 32u}) {
        const std::string message = system_message(code);
        EXPECT_TRUE(message.ends_with(".\r\n")) << message;
        EXPECT_EQ(error_text(OsError{code}), message.substr(0, message.size() - 2) + " (os error " +
                                                 std::to_string(code) + ")");
    }
}

TEST(Win32ErrorText, ACodeWithoutAMessageIsTheCodeAlone) {
    // An application's own code (bit 29 set) has no system message.
    EXPECT_EQ(system_message(0x20000001u), "");
    // With an empty system message, error_text falls back to the bracketed code alone, in decimal:
    // 0x20000001 is 536870912 + 1 = 536870913.
    EXPECT_EQ(error_text(OsError{0x20000001u}), "(os error 536870913)");
}

using Files = Scratch;

using testing::copy_new;
using testing::rename_new_over;
using testing::write_new;

TEST_F(Files, WriteCopyListAndDelete) {
    const std::string nested = path("a\\b\\c");
    ASSERT_TRUE(create_directories(nested));
    // Asking again for the same nested folders, this time with a trailing backslash, must still
    // succeed and not report that they already exist.
    ASSERT_TRUE(create_directories(nested + "\\"));
    write_text(path("a\\one.txt"), "first");
    write_text(path("a\\two.txt"), "second!");

    auto attributes = file_attributes(path("a\\two.txt"));
    ASSERT_TRUE(attributes);
    EXPECT_FALSE(attributes->directory);
    // The size is the byte count of "second!", which is seven characters.
    EXPECT_EQ(attributes->size, 7u);
    ASSERT_TRUE(copy_new(path("a\\two.txt"), path("a\\b\\copy.txt")));
    EXPECT_EQ(file_attributes(path("a\\b\\copy.txt"))->size, 7u);

    auto names = list_directory(path("a"));
    ASSERT_TRUE(names);
    // The listing's order is not relied on, so it is sorted first. The expected result shows only
    // the bare names of the entries, with no "." or "..".
    std::ranges::sort(*names);
    EXPECT_EQ(*names, (std::vector<std::string>{"b", "one.txt", "two.txt"}));
    EXPECT_TRUE(file_attributes(path("a"))->directory);

    ASSERT_TRUE(delete_file(path("a\\one.txt")));
    // A missing file and a missing parent folder give two different codes. A second delete of the
    // same file reports the file as not found rather than succeeding.
    EXPECT_EQ(file_attributes(path("a\\one.txt")).error(), OsError{win32::ERROR_FILE_NOT_FOUND});
    EXPECT_EQ(delete_file(path("a\\one.txt")).error(), OsError{win32::ERROR_FILE_NOT_FOUND});
    EXPECT_EQ(list_directory(path("missing\\deeper")).error(), OsError{win32::ERROR_PATH_NOT_FOUND});
    EXPECT_EQ(create_for_writing(path("missing\\x.txt"), share::none).error(), OsError{win32::ERROR_PATH_NOT_FOUND});
}

TEST_F(Files, NamesOutsideAsciiRoundTrip) {
    const std::string name = path("Pr\xC3\xBC" "fung \xE2\x9C\x93.txt");
    write_text(name, "x");
    auto names = list_directory(folder());
    ASSERT_TRUE(names);
    // The name comes back from the listing as the same UTF-8 bytes it was written with.
    EXPECT_EQ(*names, std::vector<std::string>{"Pr\xC3\xBC" "fung \xE2\x9C\x93.txt"});
    auto canonical = canonical_path(name);
    ASSERT_TRUE(canonical);
    // The expected result is the path as given with the extended-length prefix added, so the
    // scratch path must already be its own final path.
    EXPECT_EQ(*canonical, "\\\\?\\" + name);
}

// "\xED\xA0\x80" is how the platform layer writes a lone U+D800, which is no Unicode at all. Windows
// names a folder so; Wine refuses the name. Either way no parent may be made under another name.
TEST_F(Files, AFolderNameThatIsNotUnicodeStaysExact) {
    const std::string lone = "bad\xED\xA0\x80" "folder";
    const std::string deepest = path(lone + "\\deeper\\deepest");
    // Wine refuses this name, so failure here is allowed. What is checked afterwards is that
    // nothing at all was created.
    const Status made = create_directories(deepest);
    const auto names = list_directory(folder());
    ASSERT_TRUE(names);
    if (!made) {
        EXPECT_EQ(*names, std::vector<std::string>{}) << "a parent made under a replacement character";
        return;
    }
    // On success the listing must return exactly the bytes that were written, lone surrogate
    // included, with no replacement character in its place.
    EXPECT_EQ(*names, std::vector<std::string>{lone});
    EXPECT_TRUE(file_attributes(path(lone + "\\deeper"))->directory);
    EXPECT_EQ(canonical_path(deepest), "\\\\?\\" + deepest);
}

TEST_F(Files, ACreatedFileIsHeldWithItsShareModeAndRenamedByItsHandle) {
    const std::string file = path("held.bin");
    auto exclusive = create_for_writing(file, share::read);
    ASSERT_TRUE(exclusive);
    // The first handle shares only reading, so a second open for writing is refused, whatever
    // share mode the second open asks for.
    EXPECT_EQ(create_for_writing(file, share::read | share::write | share::remove).error(),
              OsError{win32::ERROR_SHARING_VIOLATION});
    // Renaming by name needs delete access, which a handle sharing only reading does not allow.
    EXPECT_EQ(rename_to_new_name(file, path("moved.bin")).error(), OsError{win32::ERROR_SHARING_VIOLATION});
    ASSERT_TRUE(exclusive->write(std::as_bytes(std::span("abc", 3))));

    write_text(path("final.bin"), "old");
    // Renaming through the open handle itself still works, and it replaces the "final.bin" that
    // already exists.
    ASSERT_TRUE(exclusive->rename_to(path("final.bin")));
    EXPECT_EQ(file_attributes(file).error(), OsError{win32::ERROR_FILE_NOT_FOUND});
    // The handle is still open without remove sharing, so deleting by name fails until close.
    EXPECT_EQ(delete_file(path("final.bin")).error(), OsError{win32::ERROR_SHARING_VIOLATION}) << "still held";
    ASSERT_TRUE(exclusive->close());
    EXPECT_EQ(file_attributes(path("final.bin"))->size, 3u);

    auto shared = create_for_writing(file, share::read | share::write | share::remove);
    ASSERT_TRUE(shared);
    // Once read, write and remove are all shared, renaming by name succeeds while the handle stays
    // open.
    EXPECT_TRUE(rename_to_new_name(file, path("moved.bin")));
}

TEST_F(Files, WritingAtALinkReplacesTheLinkAndLeavesWhatItNames) {
    const std::string outside = path("outside");
    ASSERT_TRUE(create_directories(outside));
    write_text(outside + "\\keep.txt", "keep");
    write_text(path("source.bin"), "source");
    // The same check runs for a file created by write_text and for one made by copy_new. Each
    // time, a folder link is planted at the target name first.
    for (const bool copy : {false, true}) {
        const std::string planted = path(copy ? "copied.bin" : "created.bin");
        // Skipping ends the whole test, including the real-folder check below.
        if (!testing::make_folder_link(planted, outside)) GTEST_SKIP() << "this system makes no folder links";
        if (copy) {
            ASSERT_TRUE(copy_new(path("source.bin"), planted));
        } else {
            write_text(planted, "new");
        }
        // The link must have been replaced by a plain file, and the folder it named must still
        // hold only keep.txt.
        const auto attributes = file_attributes(planted);
        ASSERT_TRUE(attributes);
        EXPECT_FALSE(attributes->directory) << planted;
        EXPECT_EQ(*list_directory(outside), std::vector<std::string>{"keep.txt"});
    }
    ASSERT_TRUE(create_directories(path("real folder")));
    // A real folder at the target name is not replaced: opening it for writing fails with access
    // denied.
    EXPECT_EQ(create_for_writing(path("real folder"), share::none).error(), OsError{win32::ERROR_ACCESS_DENIED});
}

TEST_F(Files, DeleteTreeRemovesLinksWithoutFollowingThem) {
    const std::string outside = path("outside");
    ASSERT_TRUE(create_directories(outside));
    write_text(outside + "\\keep.txt", "keep");
    ASSERT_TRUE(create_directories(path("tree\\sub")));
    write_text(path("tree\\sub\\file.txt"), "gone");
    if (!testing::make_folder_link(path("tree\\link"), outside)) GTEST_SKIP() << "this system makes no folder links";

    // The link inside the tree is removed as an entry and not walked into, so keep.txt in the
    // folder it names survives.
    ASSERT_TRUE(delete_tree(path("tree")));
    EXPECT_EQ(file_attributes(path("tree")).error(), OsError{win32::ERROR_FILE_NOT_FOUND});
    EXPECT_TRUE(file_attributes(outside + "\\keep.txt"));
}

TEST_F(Files, DeleteTreeOfAFileOrNothing) {
    write_text(path("plain.txt"), "x");
    // The failure carries the path where the deletion stopped, together with the code. A plain
    // file gives ERROR_DIRECTORY; an absent path gives not found.
    EXPECT_EQ(delete_tree(path("plain.txt")).error(), (TreeDeleteFailure{path("plain.txt"), {win32::ERROR_DIRECTORY}}));
    EXPECT_EQ(delete_tree(path("absent")).error(), (TreeDeleteFailure{path("absent"), {win32::ERROR_FILE_NOT_FOUND}}));
}

// Renaming by name over a read-only file is refused on Windows but not on Wine, and the program
// never does it; every way it replaces or deletes an entry takes a read-only one too.
TEST_F(Files, ReadOnlyEntriesAreDeletedAndReplaced) {
    const std::string file = path("file.bin"), other = path("other.bin");
    const struct {
        std::string name;
        std::function<Status()> act;
        // An expected code of 0 means success. Every case listed expects 0, so each action must
        // get past the read-only attribute.
        std::uint32_t expected;
    } cases[] = {
        {"delete", [&] { return delete_file(file); }, 0},
        {"create over", [&] { return write_new(file); }, 0},
        {"copy over", [&] { return copy_new(other, file); }, 0},
        {"rename by handle over", [&] { return rename_new_over(path("fresh.bin"), file); }, 0},
        {"rename away", [&] { return rename_to_new_name(file, path("moved.bin")); }, 0},
    };
    for (const auto& c : cases) {
        write_text(file, "old");
        write_text(other, "other");
        ASSERT_TRUE(testing::make_read_only(file));
        const Status acted = c.act();
        // A successful Status maps to 0, and a failure maps to its OS code, so both outcomes can
        // be compared with expected.
        EXPECT_EQ(acted ? 0u : acted.error().code, c.expected) << c.name;
        const auto left = file_attributes(file);
        // The old three-byte, read-only file may remain only when the case expects a failure.
        // Since every case expects 0, finding it intact counts as an error.
        EXPECT_EQ(left && left->size == 3 && testing::is_read_only(file), c.expected != 0) << c.name;
        // The result is thrown away on purpose: after "delete" or "rename away" nothing is left at
        // this name, and the next case rewrites it anyway.
        static_cast<void>(delete_file(file));
    }

    const std::string tree = path("tree");
    ASSERT_TRUE(create_directories(tree + "\\pack"));
    write_text(tree + "\\pack\\pack-1.pack", "x");
    write_text(tree + "\\top.txt", "x");
    // The subfolder is made read-only as well, so delete_tree must clear the attribute on folders
    // and not only on files.
    for (const auto& name : {tree + "\\pack\\pack-1.pack", tree + "\\top.txt", tree + "\\pack"}) {
        ASSERT_TRUE(testing::make_read_only(name)) << name;
    }
    const auto deleted = delete_tree(tree);
    EXPECT_TRUE(deleted) << failure_text(deleted.error());
    EXPECT_FALSE(file_attributes(tree));
}

TEST_F(Files, TheFinalPathOfAFolderPastTheOldPathLimit) {
    std::string deep = folder();
    while (deep.size() <= 300) deep += "\\a folder name that makes the path longer";
    ASSERT_TRUE(create_directories(deep));
    write_text(deep + "\\file.txt", "x");
    EXPECT_EQ(canonical_path(deep + "\\file.txt"), "\\\\?\\" + deep + "\\file.txt");
    const auto location = folder_location(deep);
    ASSERT_TRUE(location);
    // folder_location reports the folder's final path in the same prefixed form that
    // canonical_path gives for a file.
    EXPECT_EQ(location->final_path, "\\\\?\\" + deep);
}

// A chain of folders named "d" below the top, with a file at the bottom.
void make_deep_tree(const std::string& top, int depth) {
    std::string folder = top;
    ASSERT_TRUE(create_directories(folder));
    for (int level = 0; level < depth; ++level) {
        folder += "\\d";
        ASSERT_TRUE(create_directories(folder)) << level;
    }
    auto leaf = create_for_writing(folder + "\\leaf.txt", share::none);
    ASSERT_TRUE(leaf);
    ASSERT_TRUE(leaf->close());
}

TEST_F(Files, AVeryDeepTreeGoesOnASmallStack) {
    // Deep enough for a walk that recursed to overflow this stack; Wine's own calls take more
    // time at each level than the level before, so deeper trees only make the test slow.
    make_deep_tree(path("deep"), 400);
    // The optional stays empty if the body never ran. The first check below tells that case apart
    // from a failed deletion.
    std::optional<std::expected<void, TreeDeleteFailure>> deleted;
    // A 64 KiB stack, given the 400 levels made above.
    ASSERT_TRUE(run_on_new_thread(64 * 1024, "delete", [&] { deleted = delete_tree(path("deep")); }));
    ASSERT_TRUE(deleted);
    EXPECT_TRUE(*deleted) << failure_text(deleted->error());
    EXPECT_FALSE(file_attributes(path("deep")));
}

using Registry = Scratch;

// The UTF-16 units are copied as raw bytes in the host's byte order, two bytes per unit. Embedded
// nulls are kept because the view carries its own length: the nine units of "one\0two\0\0" give 18
// bytes.
std::vector<std::byte> utf16_bytes(std::u16string_view text) {
    const auto* bytes = reinterpret_cast<const std::byte*>(text.data());
    return {bytes, bytes + text.size() * sizeof(char16_t)};
}

TEST_F(Registry, ValuesRoundTripByType) {
    auto key = RegistryKey::create(RegistryRoot::current_user, this->key() + "\\Inner");
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->set_string("Text", "Gr\xC3\xBC\xC3\x9F" "e"));
    ASSERT_TRUE(key->set_dword("Number", 0x01020304));
    ASSERT_TRUE(key->write_value("Multi", {reg_type::REG_MULTI_SZ, utf16_bytes(std::u16string(u"one\0two\0\0", 9))}));
    ASSERT_TRUE(key->write_value("Expand", {reg_type::REG_EXPAND_SZ, utf16_bytes(u"%SystemRoot%\\x")}));

    // The key and the value are named here in lower case ("inner", "text") although they were
    // written capitalised. They must still be found, because registry names match without regard
    // to case.
    auto reader = RegistryKey::open(RegistryRoot::current_user, this->key() + "\\inner");
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->read_text("text"), "Gr\xC3\xBC\xC3\x9F" "e");
    // Read as text, a REG_MULTI_SZ gives its strings joined by newlines, with the terminating
    // nulls dropped.
    EXPECT_EQ(reader->read_text("Multi"), "one\ntwo");
    // A REG_EXPAND_SZ comes back as written; %SystemRoot% is not expanded.
    EXPECT_EQ(reader->read_text("Expand"), "%SystemRoot%\\x");
    // read_text gives nullopt for a value that is not a string, just as for an absent one. The raw
    // bytes are still there through read_value.
    EXPECT_EQ(reader->read_text("Number"), std::nullopt);
    EXPECT_EQ(reader->read_text("Absent"), std::nullopt);
    auto number = reader->read_value("Number");
    ASSERT_TRUE(number);
    EXPECT_EQ(number->type, reg_type::REG_DWORD);
    // The DWORD 0x01020304 is stored low byte first, giving the bytes 4, 3, 2, 1.
    EXPECT_EQ(number->data, (std::vector<std::byte>{std::byte{4}, std::byte{3}, std::byte{2}, std::byte{1}}));
    EXPECT_EQ(reader->read_value("Absent").error(), OsError{win32::ERROR_FILE_NOT_FOUND});
}

TEST_F(Registry, TreeDeletionRemovesTheKeyAndEverythingBelow) {
    ASSERT_TRUE(RegistryKey::create(RegistryRoot::current_user, key() + "\\A\\B"));
    // Deleting A also removes its subkey B, while the parent key stays in place. A second delete
    // of the same tree reports not found.
    ASSERT_TRUE(delete_registry_tree(RegistryRoot::current_user, key() + "\\A"));
    EXPECT_EQ(RegistryKey::open(RegistryRoot::current_user, key() + "\\A").error(), OsError{win32::ERROR_FILE_NOT_FOUND});
    EXPECT_TRUE(RegistryKey::open(RegistryRoot::current_user, key()));
    EXPECT_EQ(delete_registry_tree(RegistryRoot::current_user, key() + "\\A").error(),
              OsError{win32::ERROR_FILE_NOT_FOUND});
}

// This test uses the machine root instead of the scratch key, so it removes its own parent key
// "MolvexTests" at the end.
TEST(Win32Registry, MachineKeysOfThe64BitView) {
    const std::string subkey = "SOFTWARE\\MolvexTests\\Machine";
    auto key = RegistryKey::create(RegistryRoot::local_machine, subkey);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->set_string("DisplayName", "Molvex"));
    EXPECT_EQ(RegistryKey::open(RegistryRoot::local_machine, subkey)->read_text("DisplayName"), "Molvex");
    EXPECT_TRUE(delete_registry_tree(RegistryRoot::local_machine, "SOFTWARE\\MolvexTests"));
}

using Processes = Scratch;

// Every field not set here keeps its default value from Command.
Command command_for(std::string program, std::vector<std::string> args = {}, std::uint32_t flags = 0) {
    Command command;
    command.program = std::move(program);
    command.args = std::move(args);
    command.creation_flags = flags;
    return command;
}

TEST_F(Processes, RunToCompletionCapturesBothStreamsWithEmptyInput) {
    // The arguments hold a space, a quote and a trailing backslash, to check that each one reaches
    // the child unchanged. As expected here, the probe exits with its first argument and echoes
    // each argument on its own line. It then reports "stdin 0" for its empty input and writes "to
    // stderr" to the error stream.
    auto done = run_to_completion(command_for(CHILD_PROBE, {"7", "two words", "quote\"d", "trailing\\"}));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->exit_code, 7u);
    EXPECT_EQ(done->standard_output, "7\r\ntwo words\r\nquote\"d\r\ntrailing\\\r\nstdin 0\r\n");
    EXPECT_EQ(done->standard_error, "to stderr");
}

TEST_F(Processes, AMissingProgramFailsWithItsCode) {
    EXPECT_EQ(run_to_completion(command_for(path("absent.exe"))).error(), OsError{win32::ERROR_FILE_NOT_FOUND});
    // Both ways of starting a process must report the same not-found code for a program that does
    // not exist.
    EXPECT_EQ(start_process(command_for(path("absent.exe"))).error(), OsError{win32::ERROR_FILE_NOT_FOUND});
}

TEST_F(Processes, PolledWithoutWaitingAndTerminated) {
    Command molvex = command_for(STANDIN_MOLVEX, {}, creation_flags::CREATE_NO_WINDOW);
    molvex.working_dir = folder();
    auto process = start_process(molvex);
    ASSERT_TRUE(process);
    // try_wait fails only when the poll itself fails. An empty optional means the process is still
    // running.
    auto running = process->try_wait();
    ASSERT_TRUE(running);
    EXPECT_EQ(*running, std::nullopt);
    ASSERT_TRUE(process->terminate(9));
    std::optional<std::uint32_t> code;
    // Polls up to 100 times, 50 ms apart, so about five seconds at most. value_or treats a failed
    // poll the same as "not yet".
    for (int i = 0; i < 100 && !code; ++i) {
        code = process->try_wait().value_or(std::nullopt);
        if (!code) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The exit code must be the one passed to terminate.
    EXPECT_EQ(code, 9u);
}

TEST_F(Processes, ADetachedProcessRunsOnItsOwn) {
    const std::string marker = path("marker");
    ASSERT_TRUE(start_detached(command_for(CHILD_PROBE, {"touch", marker},
                                           creation_flags::CREATE_NO_WINDOW | creation_flags::DETACHED_PROCESS)));
    bool seen = false;
    // Up to 200 polls, 50 ms apart, so about ten seconds for the detached child to create the
    // marker.
    for (int i = 0; i < 200 && !seen; ++i) {
        seen = file_attributes(marker).has_value();
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(seen);
}

TEST_F(Processes, TheChildGetsTheParentsEnvironmentPlusTheCommandsVariables) {
    ASSERT_TRUE(testing::set_environment(u"Molvex_Given", u"from the parent"));
    ASSERT_TRUE(testing::set_environment(u"MOLVEX_KEPT", u"kept"));
    Command command = command_for(env_var("SystemRoot").value + "\\System32\\cmd.exe", {"/d", "/c"});
    command.raw_tail = "echo \"%MOLVEX_GIVEN%|%MOLVEX_KEPT%|%MOLVEX_EXTRA%\"";
    // Environment names match without regard to case. "MOLVEX_GIVEN" therefore overrides the
    // parent's "Molvex_Given", while MOLVEX_KEPT is inherited as it is. An entry set to nullopt
    // removes OS from the child's environment.
    command.environment = {{"MOLVEX_GIVEN", "C:\\Apps & %OS%"}, {"MOLVEX_EXTRA", "x"}, {"OS", std::nullopt}};
    auto done = run_to_completion(command);
    // The variables are cleared before the ASSERTs below, so a failing assertion cannot leave them
    // set for later tests.
    testing::set_environment(u"Molvex_Given", std::nullopt);
    testing::set_environment(u"MOLVEX_KEPT", std::nullopt);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->standard_output, "\"C:\\Apps & %OS%|kept|x\"\r\n") << "OS left out, nothing to expand again";
}

TEST(Win32Environment, AnEmptyVariableReadsAsUnset) {
    ASSERT_TRUE(testing::set_environment(u"MOLVEX_TEST_EMPTY", u""));
    // A variable set to the empty string reports the same state as one that was never set.
    EXPECT_EQ(env_var("MOLVEX_TEST_EMPTY").state, EnvVar::State::unset);
    testing::set_environment(u"MOLVEX_TEST_EMPTY", std::nullopt);
}

TEST(Win32Environment, TellsUnsetFromNotUnicode) {
    ASSERT_TRUE(testing::set_environment(u"MOLVEX_TEST_VALUE", u"Caf\u00e9"));
    // Environment names are looked up without regard to case.
    EXPECT_EQ(env_var("molvex_test_value").state, EnvVar::State::set);
    EXPECT_EQ(env_var("MOLVEX_TEST_VALUE").value, "Caf\xC3\xA9");

    // A lone high surrogate gives the state not_unicode. The value is still returned in the same
    // form the folder-name test uses, and utf8_to_utf16 turns it back into the original three
    // units.
    ASSERT_TRUE(testing::set_environment(u"MOLVEX_TEST_VALUE", std::u16string{u'a', char16_t{0xD800}, u'b'}));
    const EnvVar broken = env_var("MOLVEX_TEST_VALUE");
    EXPECT_EQ(broken.state, EnvVar::State::not_unicode);
    EXPECT_EQ(broken.value, "a\xED\xA0\x80" "b") << "kept as the system gave it";
    EXPECT_EQ(utf8_to_utf16(broken.value), (std::u16string{u'a', char16_t{0xD800}, u'b'}));

    ASSERT_TRUE(testing::set_environment(u"MOLVEX_TEST_VALUE", std::nullopt));
    EXPECT_EQ(env_var("MOLVEX_TEST_VALUE").state, EnvVar::State::unset);
    // A 1000-character value must be read back whole.
    ASSERT_TRUE(testing::set_environment(u"MOLVEX_TEST_VALUE", std::u16string(1000, u'x')));
    EXPECT_EQ(env_var("MOLVEX_TEST_VALUE").value, std::string(1000, 'x'));
    testing::set_environment(u"MOLVEX_TEST_VALUE", std::nullopt);
}

TEST(Win32KnownFolders, OwnPathAndDesktop) {
    auto own = current_exe_path();
    ASSERT_TRUE(own);
    // The path must be that of this test program itself.
    EXPECT_TRUE(own->ends_with("platform_tests.exe")) << *own;
    EXPECT_FALSE(file_attributes(*own)->directory);
    const auto desktop = desktop_folder();
    ASSERT_TRUE(desktop);
    EXPECT_TRUE(file_attributes(*desktop)->directory) << *desktop;
}

TEST(Win32Thread, RunsWithTheStackItWasGivenAndIsWaitedFor) {
    std::size_t stack = 0;
    std::u16string name;
    // run_on_new_thread returns only after the body has finished, so both captured values are set
    // by the time they are checked.
    ASSERT_TRUE(run_on_new_thread(8u * 1024 * 1024, "app-context", [&] {
        stack = testing::current_stack_size();
        name = testing::current_thread_name();
    }));
    // The check asks for a stack of at least the requested size, not exactly that size.
    EXPECT_GE(stack, 8u * 1024 * 1024);
    EXPECT_EQ(name, u"app-context");
}

TEST(Win32WindowIcon, TheIconGroupAtTheLargeIconSize) {
    const auto icon = load_window_icon();
    ASSERT_TRUE(icon);
    const auto size = static_cast<std::uint32_t>(testing::large_icon_size());
    EXPECT_EQ(icon->width, size);
    EXPECT_EQ(icon->height, size);
    // Four bytes per pixel, row by row. Byte 3 is the alpha of the top-left pixel.
    ASSERT_EQ(icon->rgba.size(), std::size_t{size} * size * 4);
    // The rounded corner of the tile is transparent, its middle opaque.
    EXPECT_EQ(icon->rgba[3], 0);
    // The pixel at row size/2, column size/2. For a size of 32 this is (16 * 32 + 16) * 4 = 2112,
    // so its alpha byte is at 2115.
    const std::size_t middle = (std::size_t{size} / 2 * size + size / 2) * 4;
    EXPECT_EQ(icon->rgba[middle + 3], 255);
}

}  // namespace
}  // namespace molvex::platform
