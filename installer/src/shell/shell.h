// The web-view shell as the program sees it: one window, page calls, events, tasks, a folder dialog.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/application_context.h"

namespace molvex::shell {

using Json = nlohmann::ordered_json;

// One-shot answer channel of a page call. Callable from any thread; the answer is delivered to
// the page on the main thread. Answers are JSON text so that number formatting stays the
// caller's; a second answer is ignored.
class Responder {
public:
    using Deliver = std::function<void(bool ok, std::string json)>;
    explicit Responder(Deliver deliver);

    void resolve_json(std::string json);
    void reject_json(std::string json);
    // Rejects with the message written as a JSON string.
    void reject_message(std::string_view message);

private:
    void answer(bool ok, std::string json);

    std::shared_ptr<struct ResponderState> state_;
};

// Worker threads for async command bodies and a pool for blocking work.
class TaskRuntime {
public:
    virtual ~TaskRuntime() = default;
    // Runs an async command body on a worker thread.
    virtual void spawn(std::function<void()> task) = 0;
    // Runs work on the blocking pool; then() runs on a worker thread once work returns,
    // so no thread waits in between.
    virtual void spawn_blocking(std::function<void()> work, std::function<void()> then) = 0;
};

struct FolderDialogOptions {
    std::string title;
    std::optional<std::string> start_folder;  // Windows path
};

// The application handle every command gets.
class AppHandle {
public:
    virtual ~AppHandle() = default;
    // Queues the event (payload is JSON text) to every page listener, then native listeners.
    // Never blocks; every failure is dropped.
    virtual void emit(std::string_view event, std::string payload_json) = 0;
    virtual TaskRuntime& runtime() = 0;
    // Shows a folder chooser without owner and blocks the calling (worker) thread until it closes.
    // Nothing on cancel, when the choice has no Windows path, without the folder-dialog plugin,
    // and when called on the main thread, which the dialog itself needs.
    virtual std::optional<std::string> pick_folder(const FolderDialogOptions& options) = 0;
};

struct CommandCall {
    std::string name;
    Json args;  // always an object
    Responder responder;
    AppHandle* app = nullptr;  // lives as long as the process
};

// The application's command handler: true when it took the call (and will answer it).
using CommandHandler = std::function<bool(CommandCall& call)>;

enum class RunEventKind { ready, exit_requested, exit };

struct RunEvent {
    RunEventKind kind = RunEventKind::ready;
};

using RunEventCallback = std::function<void(RunEvent event)>;

class App {
public:
    virtual ~App() = default;
    // Runs the event loop on the calling (main) thread until the last window closes, hands every
    // run event to on_event (the exit event last, once), then ends the process with code 0.
    [[noreturn]] virtual void run(RunEventCallback on_event) = 0;
};

class Builder {
public:
    Builder();
    Builder& folder_dialog_plugin();
    Builder& command_handler(CommandHandler handler);
    // Fails with the shell's description of what went wrong (no display, loop cannot start, ...).
    // Defined by the web-view backend that CMake picks: webkitgtk/gtk_app.cpp on Linux,
    // no_web_view.cpp in the Windows build.
    std::expected<std::unique_ptr<App>, std::string> build(ApplicationContext context);

private:
    bool dialog_plugin_ = false;
    CommandHandler handler_;
};

}  // namespace molvex::shell
