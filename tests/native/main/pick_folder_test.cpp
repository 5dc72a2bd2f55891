/*
 * Tests the pick_folder command through the dispatcher, with FakeApp answering the dialog. The
 * dialog opens at the nearest existing folder at or above the field's text. It opens with no start
 * folder for an empty field, an unknown drive or a share path. The chosen folder comes back with
 * Molvex appended unless its last part is already exactly Molvex, and cancelling answers null.
 * Each call is queued as a task and answered only when tasks run, so two calls in flight get
 * separate answers.
 */
#include "main/pick_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fake_app.h"
#include "machine_files.h"
#include "main/dispatch.h"

namespace molvex::app {
namespace {

class PickFolderTest : public molvex::testing::MachineFiles {
protected:
    void SetUp() override {
        MachineFiles::SetUp();
        // Makes C:\Apps exist and provides a file path whose parent is the expected start folder.
        write_file(R"(C:\Apps\notes.txt)", {'x'});
    }

    // Runs the command as the page calls it and gives its one answer.
    fakes::Answer pick(std::string_view current) {
        auto call = app.call("pick_folder", {{"current", current}});
        EXPECT_TRUE(dispatch_command(call));
        // The dialog and the answer both happen inside a spawned task, so nothing is answered
        // until this runs.
        app.run_tasks();
        EXPECT_EQ(app.answers.size(), 1u);
        return app.answers.empty() ? fakes::Answer{} : app.answers.back();
    }

    fakes::FakeApp app;
};

struct StartCase {
    std::string current;
    std::optional<std::string> start;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << '"' << c.current << '"'; }

class DialogStart : public PickFolderTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(DialogStart, IsTheNearestExistingFolderAtOrAboveTheField) {
    pick(GetParam().current);
    ASSERT_EQ(app.dialogs.size(), 1u);
    EXPECT_EQ(app.dialogs[0].title, "Choose where to install Molvex");
    EXPECT_EQ(app.dialogs[0].start_folder, GetParam().start);
}

// Forward slashes are kept in the start folder, so "C:/Apps/new" walks up to "C:/Apps". A path
// with no existing part below the drive falls back to the drive root.
INSTANTIATE_TEST_SUITE_P(
    Fields, DialogStart,
    ::testing::Values(StartCase{R"(C:\Program Files\Molvex)", R"(C:\Program Files)"},
                      StartCase{R"(C:\Program Files)", R"(C:\Program Files)"},
                      StartCase{R"(C:\Program Files\Molvex\deeper\still)", R"(C:\Program Files)"},
                      StartCase{R"(C:\Apps\notes.txt)", R"(C:\Apps)"},
                      StartCase{R"(C:\Nowhere)", R"(C:\)"},
                      StartCase{"C:/Apps/new", "C:/Apps"},
                      StartCase{"", std::nullopt},
                      StartCase{R"(Q:\Molvex)", std::nullopt},
                      StartCase{R"(\\server\share\Molvex)", std::nullopt}));

struct ChoiceCase {
    std::optional<std::string> chosen;  // nothing: cancelled
    std::string answer;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.chosen.value_or("(cancelled)"); }

class DialogChoice : public PickFolderTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(DialogChoice, ResolvesWithAFolderEndingInMolvexOrNull) {
    app.dialog_choice = GetParam().chosen;
    EXPECT_EQ(pick(R"(C:\Program Files\Molvex)"), (fakes::Answer{true, GetParam().answer}));
}

// The Molvex check is case sensitive and covers the whole last part, so molvex and Molvex.old both
// get a Molvex child. A trailing separator on the choice is not doubled.
INSTANTIATE_TEST_SUITE_P(Choices, DialogChoice,
                         ::testing::Values(ChoiceCase{R"(D:\)", R"("D:\\Molvex")"},
                                           ChoiceCase{R"(C:\Apps\Molvex)", R"("C:\\Apps\\Molvex")"},
                                           ChoiceCase{R"(C:\Apps\Molvex\)", R"("C:\\Apps\\Molvex\\")"},
                                           ChoiceCase{R"(C:\Apps\molvex)", R"("C:\\Apps\\molvex\\Molvex")"},
                                           ChoiceCase{R"(C:\Apps\Molvex.old)", R"("C:\\Apps\\Molvex.old\\Molvex")"},
                                           ChoiceCase{R"(C:\Program Files\)", R"("C:\\Program Files\\Molvex")"},
                                           ChoiceCase{std::nullopt, "null"}));

TEST_F(PickFolderTest, TwoCallsBeforeEitherDialogClosesAreAnsweredOnTheirOwn) {
    auto first = app.call("pick_folder", {{"current", R"(C:\Apps)"}});
    auto second = app.call("pick_folder", {{"current", ""}});
    ASSERT_TRUE(dispatch_command(first));
    ASSERT_TRUE(dispatch_command(second));
    // Both dialogs are still queued and neither has opened yet.
    EXPECT_EQ(app.pending_tasks(), 2u);
    // Set after dispatch but before the tasks run, so both dialogs return the same choice.
    app.dialog_choice = R"(E:\)";
    app.run_tasks();
    EXPECT_EQ(app.dialogs.size(), 2u);
    EXPECT_EQ(app.answers, (std::vector<fakes::Answer>{{true, R"("E:\\Molvex")"}, {true, R"("E:\\Molvex")"}}));
}

}  // namespace
}  // namespace molvex::app
