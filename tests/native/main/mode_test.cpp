/*
 * Checks has_uninstall_switch on argument lists and is_uninstall_mode on this test process. The
 * switch counts only when some element equals --uninstall byte for byte, and the first element
 * counts too. Case changes, other prefixes, attached values, spaces, quotes or extra trailing
 * bytes all leave install mode.
 */
#include "main/mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace molvex::app {
namespace {

struct SwitchCase {
    std::vector<std::string> args;
    bool uninstall;
};

// Prints the argument list as the case name in failure output.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.args); }

class UninstallSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(UninstallSwitch, SelectsRemovalOnlyWhenAnArgumentIsExactlyTheSwitch) {
    EXPECT_EQ(has_uninstall_switch(GetParam().args), GetParam().uninstall);
}

// An empty list and a list holding only the program name both read as install, and an exact switch
// still selects removal when a case variant follows it.
INSTANTIATE_TEST_SUITE_P(Arguments, UninstallSwitch,
                         ::testing::Values(SwitchCase{{"MolvexSetup.exe", "--uninstall"}, true},
                                           SwitchCase{{"MolvexSetup.exe", "/S", "extra", "--uninstall"}, true},
                                           SwitchCase{{"MolvexSetup.exe", "--uninstall", "--Uninstall"}, true},
                                           // The first element, the program as invoked, counts too.
                                           SwitchCase{{"--uninstall"}, true},
                                           SwitchCase{{"MolvexSetup.exe"}, false},
                                           SwitchCase{{}, false},
                                           SwitchCase{{"MolvexSetup.exe", "--Uninstall"}, false},
                                           SwitchCase{{"MolvexSetup.exe", "-uninstall"}, false},
                                           SwitchCase{{"MolvexSetup.exe", "/uninstall"}, false},
                                           SwitchCase{{"MolvexSetup.exe", "--uninstall=1"}, false},
                                           SwitchCase{{"MolvexSetup.exe", " --uninstall"}, false},
                                           SwitchCase{{"MolvexSetup.exe", "--uninstall "}, false},
                                           SwitchCase{{"MolvexSetup.exe", "\"--uninstall\""}, false},
                                           SwitchCase{{"MolvexSetup.exe", "--uninstall\xEF\xBF\xBD"}, false}));

TEST(UninstallMode, ThisTestProgramRunsInInstallMode) {
    // Neither its arguments nor its file name select removal, and asking again changes nothing.
    EXPECT_FALSE(is_uninstall_mode());
    EXPECT_FALSE(is_uninstall_mode());
}

}  // namespace
}  // namespace molvex::app
