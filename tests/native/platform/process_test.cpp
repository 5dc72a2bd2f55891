/*
 * Tests command_line quoting against standin::split_command_line, then starts processes through a
 * fixture that copies the host sh to C:\Tools\sh.exe so scripts run as Windows programs. Finished
 * runs report both output streams and the exit code, started ones are polled and terminated, and
 * detached ones must outlive the call in a session of their own. Each start failure must give the
 * same Win32 code from run_to_completion, start_process and start_detached.
 */
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "deadline.h"
#include "machine_files.h"
#include "platform/error.h"
#include "platform/standin/machine.h"
#include "platform/process.h"

namespace molvex::platform {
namespace {

namespace fs = std::filesystem;

// An argument is quoted only when it is empty or holds a blank, tab or quote, and backslashes are
// doubled only before a quote or the closing quote: a folder path ending in one backslash gets
// two, so the closing quote is not escaped.
TEST(CommandLine, QuotesArgumentsSoTheWindowsSplittingReadsThemBack) {
    const struct {
        std::string arg;
        std::string quoted;
    } cases[] = {
        {"/NH", "/NH"},
        {"IMAGENAME eq Molvex.exe", "\"IMAGENAME eq Molvex.exe\""},
        {"", "\"\""},
        {"C:\\Program Files\\Molvex\\", "\"C:\\Program Files\\Molvex\\\\\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
        {"back\\slash", "back\\slash"},
        {"tab\there", "\"tab\there\""},
    };
    for (const auto& c : cases) {
        const Command command{"C:\\Windows\\System32\\tasklist.exe", {c.arg}, std::nullopt, std::nullopt, 0, {}};
        const std::string line = command_line(command);
        EXPECT_EQ(line, "\"C:\\Windows\\System32\\tasklist.exe\" " + c.quoted);
        // Splitting the built line must give back the program and the argument unchanged.
        EXPECT_EQ(standin::split_command_line(line), (std::vector<std::string>{command.program, c.arg})) << line;
    }
}

TEST(CommandLine, TheRawTailIsAppendedUnchanged) {
    // The third member is appended after the quoted arguments as it stands, so & and the quotes
    // inside it reach the program unchanged.
    const Command command{"C:\\Windows\\System32\\cmd.exe", {"/d", "/c"}, "del /f /q \"C:\\A B\\x\" & rmdir \"C:\\A B\"",
                          std::nullopt, 0, {}};
    EXPECT_EQ(command_line(command),
              "\"C:\\Windows\\System32\\cmd.exe\" /d /c del /f /q \"C:\\A B\\x\" & rmdir \"C:\\A B\"");
}

class Processes : public testing::MachineFiles {
protected:
    static constexpr std::string_view shell = "C:\\Tools\\sh.exe";

    void SetUp() override {
        testing::MachineFiles::SetUp();
        fs::create_directories(host("C:\\Tools"));
        fs::copy_file("/bin/sh", host(shell));
    }

    // With sh -c the word "sh" after the script fills $0, so the strings in more become $1 onward.
    Command script(std::string text, std::vector<std::string> more = {}) {
        Command command{std::string(shell), {"-c", std::move(text), "sh"}, std::nullopt, std::nullopt, 0, {}};
        command.args.insert(command.args.end(), more.begin(), more.end());
        return command;
    }

    // The file's text once the child has written its whole line; empty, and a failure, at the limit.
    static std::string wait_for_line(const std::string& host_file) {
        std::string text;
        // Only text ending in a newline counts, so a line the child is still writing is not taken.
        const bool written = testing::eventually([&] {
            std::ifstream in(host_file);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return text.ends_with('\n');
        });
        if (!written) {
            ADD_FAILURE() << host_file << " holds no whole line after the wait";
            return {};
        }
        return text;
    }
};

TEST_F(Processes, RunToCompletionCapturesBothStreamsWithEmptyInput) {
    // cat reads the empty input and ends at once, and printf brackets each argument, showing that
    // the empty one and the quote arrive intact.
    auto done = run_to_completion(script("cat; printf '[%s]' \"$@\"; echo oops >&2; exit 3", {"a b", "", "q\"uote"}));
    ASSERT_TRUE(done) << error_text(done.error());
    EXPECT_EQ(done->standard_output, "[a b][][q\"uote]");
    EXPECT_EQ(done->standard_error, "oops\n");
    EXPECT_EQ(done->exit_code, 3u);
}

TEST_F(Processes, TheChildSeesItsCommandLineFlagsAndMappedWorkingFolder) {
    // The child reads its command line and flags from variables set at start, and pwd shows the
    // host folder that the lower-case working folder mapped to.
    Command command = script("printf '%s|%s|%s' \"$MOLVEX_COMMAND_LINE\" \"$MOLVEX_CREATION_FLAGS\" \"$(pwd)\"");
    command.working_dir = "c:\\tools";
    command.creation_flags = creation_flags::CREATE_NO_WINDOW;
    auto done = run_to_completion(command);
    ASSERT_TRUE(done);
    // The flags reach the child as 0x followed by eight hex digits.
    EXPECT_EQ(done->standard_output, command_line(command) + "|0x08000000|" + host("C:\\Tools"));
}

TEST_F(Processes, TheChildGetsTheParentsEnvironmentPlusTheCommandsVariables) {
    set_environment("Molvex_Given", "from the parent");
    set_environment("MOLVEX_KEPT", "kept");
    // grep picks the test's variables by prefix in any case, and sort fixes their order.
    Command command = script("env | grep -i '^molvex_[egk]' | sort");
    // The given value keeps its % and quotes unexpanded, and each variable takes the command's
    // spelling of its name.
    command.environment = {{"MOLVEX_GIVEN", "C:\\Apps\\%OS% & \"q\""}, {"MOLVEX_EXTRA", "x"}, {"molvex_kept", std::nullopt}};
    auto done = run_to_completion(command);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->standard_output, "MOLVEX_EXTRA=x\nMOLVEX_GIVEN=C:\\Apps\\%OS% & \"q\"\nmolvex_kept=\n")
        << "a variable of the same name in any letter case is replaced or, empty, hidden";
}

TEST_F(Processes, StartFailuresGiveTheCodesCreateProcessGives) {
    // An executable text file that is not a program, so starting it gives ERROR_BAD_EXE_FORMAT.
    write_file("C:\\Tools\\text.exe", {'h', 'i', '\n'});
    fs::permissions(host("C:\\Tools\\text.exe"), fs::perms(0755));
    const struct {
        Command command;
        std::uint32_t code;
    } cases[] = {
        {{"C:\\Tools\\missing.exe", {}, std::nullopt, std::nullopt, 0, {}}, win32::ERROR_FILE_NOT_FOUND},
        {{"C:\\Missing\\tool.exe", {}, std::nullopt, std::nullopt, 0, {}}, win32::ERROR_PATH_NOT_FOUND},
        {{"Q:\\tool.exe", {}, std::nullopt, std::nullopt, 0, {}}, win32::ERROR_PATH_NOT_FOUND},
        {{"C:\\Tools", {}, std::nullopt, std::nullopt, 0, {}}, win32::ERROR_ACCESS_DENIED},
        {{"C:\\Tools\\text.exe", {}, std::nullopt, std::nullopt, 0, {}}, win32::ERROR_BAD_EXE_FORMAT},
        {{std::string(shell), {}, std::nullopt, "C:\\Nowhere", 0, {}}, win32::ERROR_DIRECTORY},
    };
    // The three ways to start must agree on every failure code.
    for (const auto& c : cases) {
        EXPECT_EQ(run_to_completion(c.command).error().code, c.code) << c.command.program;
        EXPECT_EQ(start_process(c.command).error().code, c.code) << c.command.program;
        EXPECT_EQ(start_detached(c.command).error().code, c.code) << c.command.program;
    }
}

TEST_F(Processes, AStartedProcessIsPolledAndTerminatedWithAnExitCode) {
    auto process = start_process(script("exec sleep 30"));
    ASSERT_TRUE(process);
    // try_wait yields nullopt while the process still runs.
    EXPECT_EQ(process->try_wait().value(), std::nullopt);
    // All 32 bits set, read back as 0xFFFFFFFF, so the whole code survives the round trip.
    ASSERT_TRUE(process->terminate(0xFFFFFFFF));
    std::optional<std::uint32_t> code = testing::exit_code_within(*process);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0xFFFFFFFFu);
    EXPECT_EQ(process->terminate(1).error().code, win32::ERROR_ACCESS_DENIED) << "an ended process cannot be terminated";

    auto quick = start_process(script("exit 7"));
    ASSERT_TRUE(quick);
    code = testing::exit_code_within(*quick);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 7u);
}

TEST_F(Processes, AProcessKilledFromOutsideReportsAFailureCode) {
    const std::string pid_file = host("C:\\Tools\\pid");
    auto process = start_process(script("echo $$ > '" + pid_file + "'; exec sleep 30"));
    ASSERT_TRUE(process);
    // The shell writes its pid before exec, and exec keeps that pid, so the signal hits sleep.
    const std::string pid = wait_for_line(pid_file);
    ASSERT_FALSE(pid.empty());
    ::kill(std::stoi(pid), SIGKILL);
    const std::optional<std::uint32_t> code = testing::exit_code_within(*process);
    ASSERT_TRUE(code);
    // A process killed by a signal has no exit status of its own, so the reported code must be
    // nonzero.
    EXPECT_NE(*code, 0u);
}

TEST_F(Processes, ADetachedProcessRunsOnInItsOwnSession) {
    const std::string report = host("C:\\Tools\\report");
    // Field 6 of /proc/$$/stat is the session id; the report is written to a temporary name and
    // moved into place, so its line appears whole.
    Command command = script("echo \"$MOLVEX_CREATION_FLAGS $$ $(cut -d' ' -f6 /proc/$$/stat)\" > '" + report +
                             ".tmp'; mv '" + report + ".tmp' '" + report + "'; exec sleep 30");
    command.creation_flags = creation_flags::CREATE_NO_WINDOW | creation_flags::DETACHED_PROCESS;
    ASSERT_TRUE(start_detached(command));

    std::istringstream fields(wait_for_line(report));
    std::string flags;
    int pid = 0, session = 0;
    fields >> flags >> pid >> session;
    EXPECT_EQ(flags, "0x08000008");
    ASSERT_GT(pid, 0);
    EXPECT_NE(session, ::getsid(0)) << "the child left this program's session";
    EXPECT_EQ(::kill(pid, 0), 0) << "still running after start_detached returned";
    ::kill(pid, SIGKILL);
}

}  // namespace
}  // namespace molvex::platform
