// setup_info answered through the dispatcher on a seeded machine, the task-list run included;
// and the progress payload the install worker writes after every chunk.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "fake_app.h"
#include "main/dispatch.h"
#include "main/progress.h"
#include "platform/error.h"
#include "platform/standin/machine.h"

namespace {

using molvex::app::fakes::FakeApp;

// A seeded machine in a temporary folder for the whole run.
class Machine {
public:
    Machine() {
        root_ = (std::filesystem::temp_directory_path() / "molvex-bench-XXXXXX").string();
        if (!::mkdtemp(root_.data())) throw std::runtime_error("cannot make a machine folder");
        if (const auto seeded = molvex::platform::standin::seed_machine(root_, MOLVEX_MACHINE_TOOLS); !seeded) {
            throw std::runtime_error(molvex::platform::error_text(seeded.error()));
        }
        ::setenv("MOLVEX_MACHINE", root_.c_str(), 1);
    }
    ~Machine() { std::filesystem::remove_all(root_); }

private:
    std::string root_;
};

void setup_info_round_trip(benchmark::State& state) {
    const Machine machine;
    FakeApp app;
    for (auto _ : state) {
        auto call = app.call("setup_info");
        molvex::app::dispatch_command(call);
        benchmark::DoNotOptimize(app.answers.back());
        app.answers.clear();
    }
}
BENCHMARK(setup_info_round_trip)->Unit(benchmark::kMillisecond);

void progress_event(benchmark::State& state) {
    FakeApp app;
    double fraction = 0.05;
    for (auto _ : state) {
        molvex::app::emit_progress(app, "extract", fraction);
        fraction += 1e-7;
        app.events.clear();
    }
}
BENCHMARK(progress_event);

}  // namespace

BENCHMARK_MAIN();
