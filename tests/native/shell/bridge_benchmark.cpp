// What one page call and one progress event cost the shell: the worker's side of an event (it
// must only queue), the main thread's side, and a whole call from envelope to answer script.
#include <benchmark/benchmark.h>

#include "config/permissions.h"
#include "fake_main_queue.h"
#include "shell/page_bridge.h"
#include "shell/task_runtime.h"

namespace molvex::shell {
namespace {

class Window final : public PageWindow {
public:
    const std::string& label() const override { return label_; }
    // Passes the script's data pointer to DoNotOptimize, so building the answer or event script is
    // not optimised away even though nothing runs it.
    void run_script(const std::string& script) override { benchmark::DoNotOptimize(script.data()); }
    void minimize() override {}
    void close() override {}
    void show() override {}
    void start_dragging() override {}
    void toggle_maximize() override {}

private:
    std::string label_ = "main";
};

class App final : public AppHandle {
public:
    void emit(std::string_view, std::string) override {}
    TaskRuntime& runtime() override { return runtime_; }
    std::optional<std::string> pick_folder(const FolderDialogOptions&) override { return std::nullopt; }

private:
    ThreadTaskRuntime runtime_{1};
};

struct Fixture {
    FakeMainQueue queue;
    Window window;
    App app;
    PageBridge bridge{config::permission_authority(),
                      [](CommandCall& call) {
                          // Answers every command with the same fixed result, so the benchmark
                          // measures the bridge's own path and not the work of a command.
                          call.responder.resolve_json(R"({"mode":"install","version":"1.2.0","sizeMb":4.9})");
                          return true;
                      },
                      app, queue};
    Fixture() {
        // Attaches the page and subscribes handler 1 to "setup-progress", then drains the queue,
        // so every emit in the benchmarks has one listener.
        bridge.attach(window);
        bridge.receive(window, R"({"id":1,"cmd":"plugin:event|listen","args":{"event":"setup-progress","handler":1}})",
                       true);
        queue.run_all();
    }
};

const std::string progress = R"({"step":"extract","progress":0.3041490027706443})";

void BM_EmitProgress(benchmark::State& state) {
    Fixture fixture;
    int queued = 0;
    for (auto _ : state) {
        fixture.bridge.emit("setup-progress", progress);
        // Every 1024 emits, the queue is drained with timing paused, so the backlog stays bounded
        // and only the worker's queueing is measured.
        if (++queued == 1024) {
            state.PauseTiming();
            fixture.queue.run_all();
            queued = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_EmitProgress);

void BM_DeliverProgress(benchmark::State& state) {
    Fixture fixture;
    constexpr int batch = 100;
    for (auto _ : state) {
        state.PauseTiming();
        // Emits are queued with timing paused, so each iteration times only the main thread
        // delivering a batch of 100.
        for (int i = 0; i < batch; ++i) fixture.bridge.emit("setup-progress", progress);
        state.ResumeTiming();
        fixture.queue.run_all();
    }
    // Reports events rather than batches, e.g. 10 iterations count as 1000 items.
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_DeliverProgress);

void BM_CallToAnswerScript(benchmark::State& state) {
    Fixture fixture;
    const std::string envelope = R"({"id":7,"cmd":"setup_info","args":{}})";
    for (auto _ : state) {
        fixture.bridge.receive(fixture.window, envelope, true);
        // Draining inside the loop times the whole trip, from envelope to answer script.
        fixture.queue.run_all();
    }
}
BENCHMARK(BM_CallToAnswerScript);

}  // namespace
}  // namespace molvex::shell

BENCHMARK_MAIN();
