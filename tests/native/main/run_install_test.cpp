/*
 * Tests the run_install command through the dispatcher. It must answer from a queued task, not
 * within dispatch, and report setup-progress events from prepare at 0.02 to done at 1.0. It
 * resolves with the install folder as a JSON string. A failure in the install work rejects with
 * its message unchanged. An argument of the wrong JSON type rejects before any folder, registry
 * key or event is created.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_app.h"
#include "machine_files.h"
#include "main/dispatch.h"
#include "platform/registry.h"

namespace molvex::app {
namespace {

class RunInstallTest : public molvex::testing::MachineFiles {
protected:
    fakes::Answer run_install(shell::Json args) {
        auto call = app.call("run_install", std::move(args));
        EXPECT_TRUE(dispatch_command(call));
        // An answer here would mean the install ran on the dispatching thread.
        EXPECT_TRUE(app.answers.empty()) << "answered from its task, not at once";
        app.run_tasks();
        EXPECT_EQ(app.answers.size(), 1u);
        return app.answers.empty() ? fakes::Answer{} : app.answers.back();
    }

    fakes::FakeApp app;
};

TEST_F(RunInstallTest, ResolvesWithTheFolderAsAJsonStringAfterReportingEachStep) {
    const auto answer = run_install({{"dir", R"(C:\Program Files\Molvex)"}, {"desktop", false}, {"theme", "light"}});
    EXPECT_EQ(answer, (fakes::Answer{true, R"("C:\\Program Files\\Molvex")"}));
    EXPECT_TRUE(file_exists(R"(C:\Program Files\Molvex\Molvex.exe)"));

    ASSERT_FALSE(app.events.empty());
    for (const auto& [event, payload] : app.events) EXPECT_EQ(event, "setup-progress") << payload;
    EXPECT_EQ(app.events.front().second, R"({"step":"prepare","progress":0.02})");
    EXPECT_EQ(app.events.back().second, R"({"step":"done","progress":1.0})");
}

TEST_F(RunInstallTest, AFailingInstallationRejectsWithTheWorkersSentenceUnchanged) {
    // An unknown theme fails before any progress event is emitted.
    EXPECT_EQ(run_install({{"dir", R"(C:\Program Files\Molvex)"}, {"desktop", false}, {"theme", "blue"}}),
              (fakes::Answer{false, R"("Unknown theme")"}));
    EXPECT_TRUE(app.events.empty());
}

TEST_F(RunInstallTest, AMistypedArgumentStartsNoWork) {
    EXPECT_EQ(run_install({{"dir", R"(C:\Program Files\Molvex)"}, {"desktop", "true"}, {"theme", "dark"}}),
              (fakes::Answer{false, R"("invalid args `desktop` for command `run_install`: expected a boolean, found a string")"}));
    EXPECT_FALSE(file_exists(R"(C:\Program Files\Molvex)"));
    EXPECT_FALSE(platform::RegistryKey::open(platform::RegistryRoot::current_user, R"(Software\Molvex)"));
    EXPECT_TRUE(app.events.empty());
}

}  // namespace
}  // namespace molvex::app
