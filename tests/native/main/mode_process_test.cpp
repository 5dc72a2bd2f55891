/*
 * Runs a copy of the mode probe under different file names and command lines and checks the mode
 * it prints, so real process start-up decides between install and uninstall. Each case writes an
 * empty file at the machine path, copies the probe over its host path, and runs it to completion
 * with the given arguments or raw tail. Removal follows only from an exact --uninstall argument or
 * a file name of exactly uninstall.exe in any letter case.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "machine_files.h"
#include "platform/process.h"

namespace molvex::app {
namespace {

struct ProcessCase {
    std::string program;  // where the probe is copied on the machine
    std::vector<std::string> args;
    // When set, this is passed as unsplit command-line text, so any quoting in it is removed by
    // the started process's own splitting.
    std::optional<std::string> raw_tail;
    std::string mode;
};

void PrintTo(const ProcessCase& c, std::ostream* os) {
    *os << c.program << ' ' << ::testing::PrintToString(c.args) << ' ' << c.raw_tail.value_or("");
}

class ModeOfAProcess : public molvex::testing::MachineFiles, public ::testing::WithParamInterface<ProcessCase> {};

TEST_P(ModeOfAProcess, FollowsItsCommandLineAndFileName) {
    const std::string& program = GetParam().program;
    // Creates the file on the machine first, so copy_file has a target to overwrite.
    write_file(program, {});
    std::filesystem::copy_file(MOLVEX_MODE_PROBE, host(program), std::filesystem::copy_options::overwrite_existing);

    platform::Command command;
    command.program = program;
    command.args = GetParam().args;
    command.raw_tail = GetParam().raw_tail;
    const auto ran = platform::run_to_completion(command);
    // error_text turns a failed run into readable text for the assertion message.
    ASSERT_TRUE(ran) << platform::error_text(ran.error());
    EXPECT_EQ(ran->standard_output, GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ModeOfAProcess,
    ::testing::Values(ProcessCase{R"(C:\Apps\MolvexSetup.exe)", {}, std::nullopt, "install"},
                      ProcessCase{R"(C:\Apps\MolvexSetup.exe)", {"--uninstall"}, std::nullopt, "uninstall"},
                      ProcessCase{R"(C:\Apps\MolvexSetup.exe)", {"/S", "x y", "--uninstall"}, std::nullopt, "uninstall"},
                      // Quoted on the command line, unquoted by the splitting.
                      ProcessCase{R"(C:\Apps\MolvexSetup.exe)", {}, R"("--uninstall")", "uninstall"},
                      ProcessCase{R"(C:\Apps\MolvexSetup.exe)", {"--Uninstall"}, std::nullopt, "install"},
                      ProcessCase{R"(C:\Apps\MolvexSetup.exe)", {"-uninstall"}, std::nullopt, "install"},
                      ProcessCase{R"(C:\Apps\MolvexSetup.exe)", {"/uninstall"}, std::nullopt, "install"},
                      ProcessCase{R"(C:\Apps\MolvexSetup.exe)", {"--uninstall=1"}, std::nullopt, "install"},
                      ProcessCase{R"(C:\Apps\Uninstall.EXE)", {}, std::nullopt, "uninstall"},
                      ProcessCase{R"(C:\Program Files\Molvex\uninstall.exe)", {"--Uninstall"}, std::nullopt, "uninstall"},
                      ProcessCase{R"(C:\Apps\uninstall (2).exe)", {}, std::nullopt, "install"},
                      ProcessCase{R"(C:\Apps\uninstall.exe.bak)", {}, std::nullopt, "install"}));

}  // namespace
}  // namespace molvex::app
