/*
 * Checks that emit_progress sends one setup-progress event per call with a JSON payload of step
 * and progress. Also checks that progress_json escapes the step and writes null for a non-finite
 * fraction.
 */
#include "main/progress.h"

#include <gtest/gtest.h>

#include <limits>

#include "fake_app.h"

namespace molvex::app {
namespace {

using Event = std::pair<std::string, std::string>;

TEST(Progress, QueuesOneSetupProgressEventPerCallInOrder) {
    fakes::FakeApp app;
    emit_progress(app, "prepare", 0.02);
    // 0.05 + 0.75 * 0.5 gives 0.425, which is written in its shortest form.
    emit_progress(app, "extract", 0.05 + 0.75 * 0.5);
    emit_progress(app, "done", 1);
    EXPECT_EQ(app.events, (std::vector<Event>{{"setup-progress", R"({"step":"prepare","progress":0.02})"},
                                              {"setup-progress", R"({"step":"extract","progress":0.425})"},
                                              {"setup-progress", R"({"step":"done","progress":1.0})"}}));
}

TEST(Progress, PayloadEscapesTheStepAndWritesNullForANumberThatIsNotFinite) {
    EXPECT_EQ(progress_json("a\"b", std::numeric_limits<double>::quiet_NaN()), R"({"step":"a\"b","progress":null})");
}

}  // namespace
}  // namespace molvex::app
