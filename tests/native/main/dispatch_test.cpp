/*
 * Checks that dispatch_command claims only exact command names, rejects bad arguments with a JSON
 * error message and no dialogs or events, and lets the task commands return at once and answer
 * later from a queued task. Each test builds calls with a FakeApp, which records answers, dialogs,
 * events and pending tasks; run_tasks runs the queue so the answers can be inspected.
 * uninstall_result_json is checked for its exact compact text.
 */
#include "main/dispatch.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_app.h"
#include "main/engine_commands.h"

namespace molvex::app {
namespace {

using namespace std::string_literals;
using fakes::Answer;
using fakes::FakeApp;

// Names that differ from a real command by case, spacing, separator, a trailing newline or NUL, or
// that name no command here.
class UnknownCommand : public ::testing::TestWithParam<std::string> {};

// An unknown name returns false and leaves no answer and no task, so the shell can handle it.
TEST_P(UnknownCommand, IsLeftToTheShellUnanswered) {
    FakeApp app;
    // Valid dir and current arguments are given so that a miss can only come from the name.
    auto call = app.call(GetParam(), {{"dir", "C:\\Molvex"}, {"current", ""}});
    EXPECT_FALSE(dispatch_command(call));
    EXPECT_TRUE(app.answers.empty());
    EXPECT_EQ(app.pending_tasks(), 0u);
}

// The s suffix keeps the embedded NUL in "run_install\0"; a plain C string would end before it.
INSTANTIATE_TEST_SUITE_P(Names, UnknownCommand,
                         ::testing::Values("Setup_Info", "SETUP_INFO", "setup_info ", " setup_info", "setup-info",
                                           "launch_App", "pick_folder\n", "run_install\0"s, "", "run", "plugin:window|close",
                                           "get_version"));

struct ArgumentCase {
    std::string command;
    shell::Json args;
    std::string message;
};

// Gives gtest a readable label for each case: the command and its arguments as JSON.
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.command << ' ' << c.args.dump(); }

class ArgumentError : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentError, RejectsWithTheArgumentMessageBeforeAnyWork) {
    FakeApp app;
    auto call = app.call(GetParam().command, GetParam().args);
    // Bad arguments still count as handled; the answer is checked after any queued task has run.
    ASSERT_TRUE(dispatch_command(call));
    app.run_tasks();
    // One failed answer is expected, whose payload is the message serialised as a JSON string.
    EXPECT_EQ(app.answers, (std::vector<Answer>{{false, shell::Json(GetParam().message).dump()}}));
    EXPECT_TRUE(app.dialogs.empty());
    EXPECT_TRUE(app.events.empty());
}

// Keys match case-sensitively ("Dir" leaves dir missing), and a wrong value is named by its JSON
// kind: null, boolean, array, number, object or string.
INSTANTIATE_TEST_SUITE_P(
    Commands, ArgumentError,
    ::testing::Values(
        ArgumentCase{"launch_app", shell::Json::object(), "invalid args `dir` for command `launch_app`: the argument is missing"},
        ArgumentCase{"launch_app", {{"dir", nullptr}}, "invalid args `dir` for command `launch_app`: expected a string, found null"},
        ArgumentCase{"launch_app", {{"Dir", "C:\\Molvex"}}, "invalid args `dir` for command `launch_app`: the argument is missing"},
        ArgumentCase{"pick_folder", {{"current", false}}, "invalid args `current` for command `pick_folder`: expected a string, found a boolean"},
        ArgumentCase{"pick_folder", {{"current", shell::Json::array()}}, "invalid args `current` for command `pick_folder`: expected a string, found an array"},
        ArgumentCase{"run_install", {{"dir", "C:\\Molvex"}, {"desktop", "true"}, {"theme", "dark"}},
                     "invalid args `desktop` for command `run_install`: expected a boolean, found a string"},
        // Arguments are read in order, so the first bad one is named.
        ArgumentCase{"run_install", {{"dir", 7}, {"desktop", "yes"}}, "invalid args `dir` for command `run_install`: expected a string, found a number"},
        ArgumentCase{"run_install", {{"dir", "C:\\Molvex"}, {"desktop", true}}, "invalid args `theme` for command `run_install`: the argument is missing"},
        ArgumentCase{"run_install", {{"dir", "C:\\Molvex"}, {"desktop", 1}, {"theme", "dark"}},
                     "invalid args `desktop` for command `run_install`: expected a boolean, found a number"},
        ArgumentCase{"run_uninstall", {{"revert", shell::Json::object()}}, "invalid args `revert` for command `run_uninstall`: expected a boolean, found an object"}));

// For each task command, dispatch returns true with no answer yet and one pending task; running
// the tasks gives exactly one answer.
TEST(Dispatch, TaskCommandsReturnAtOnceAndAnswerFromTheirTask) {
    for (const char* name : {"pick_folder", "run_install", "run_uninstall"}) {
        FakeApp app;
        auto call = app.call(name);
        ASSERT_TRUE(dispatch_command(call)) << name;
        EXPECT_TRUE(app.answers.empty()) << name;
        EXPECT_EQ(app.pending_tasks(), 1u) << name;
        app.run_tasks();
        EXPECT_EQ(app.answers.size(), 1u) << name;
    }
}

// The keys come out as reverted then revertFailures, with no spaces, and a negative failure count
// is written as it is.
TEST(UninstallResult, IsCompactJsonWithBothKeysInOrder) {
    EXPECT_EQ(uninstall_result_json({.reverted = true, .revert_failures = 0}), R"({"reverted":true,"revertFailures":0})");
    EXPECT_EQ(uninstall_result_json({.reverted = false, .revert_failures = 0}), R"({"reverted":false,"revertFailures":0})");
    EXPECT_EQ(uninstall_result_json({.reverted = false, .revert_failures = -2}), R"({"reverted":false,"revertFailures":-2})");
}

}  // namespace
}  // namespace molvex::app
