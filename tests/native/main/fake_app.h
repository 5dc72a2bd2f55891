// A stand-in for the shell's application handle: records events and answers, runs tasks when
// the test says so, and answers folder dialogs with what the test scripted.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/shell.h"

namespace molvex::app::fakes {

// One reply given to a responder: ok separates success from rejection and json holds the reply
// text, and defaulted equality lets tests compare whole answers.
struct Answer {
    bool ok = false;
    std::string json;
    friend bool operator==(const Answer&, const Answer&) = default;
};

// Serves as both the app handle and its own task runtime, so spawned work waits in tasks_ until
// run_tasks drains it on the calling thread.
class FakeApp : public shell::AppHandle, public shell::TaskRuntime {
public:
    std::vector<std::pair<std::string, std::string>> events;
    std::vector<shell::FolderDialogOptions> dialogs;
    // Every pick_folder call returns this, so leaving it empty makes each dialog read as
    // cancelled.
    std::optional<std::string> dialog_choice;
    std::vector<Answer> answers;

    void emit(std::string_view event, std::string payload_json) override {
        events.emplace_back(std::string(event), std::move(payload_json));
    }
    shell::TaskRuntime& runtime() override { return *this; }
    std::optional<std::string> pick_folder(const shell::FolderDialogOptions& options) override {
        dialogs.push_back(options);
        return dialog_choice;
    }

    void spawn(std::function<void()> task) override { tasks_.push_back(std::move(task)); }
    // Work and its continuation run back to back as one queued task, so blocking work finishes
    // only when run_tasks is called.
    void spawn_blocking(std::function<void()> work, std::function<void()> then) override {
        tasks_.push_back([work = std::move(work), then = std::move(then)] {
            work();
            then();
        });
    }

    std::size_t pending_tasks() const { return tasks_.size(); }
    // Runs tasks in the order queued, including any that a running task spawns, until none remain.
    void run_tasks() {
        while (!tasks_.empty()) {
            // The task is moved out and popped before it runs, so a task that spawns more only
            // appends to the queue and leaves the running one intact.
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            task();
        }
    }

    // A call whose answers land in answers.
    shell::CommandCall call(std::string name, shell::Json args = shell::Json::object()) {
        // The responder captures this, so the FakeApp must outlive every call it hands out.
        return {.name = std::move(name),
                .args = std::move(args),
                .responder = shell::Responder([this](bool ok, std::string json) { answers.push_back({ok, std::move(json)}); }),
                .app = this};
    }

private:
    std::deque<std::function<void()>> tasks_;
};

}  // namespace molvex::app::fakes
