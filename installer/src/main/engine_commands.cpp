/*
 * Turns the run_install and run_uninstall page calls into engine work. The arguments are read and
 * checked first; then answer_from_worker runs the engine off the calling thread, streams its
 * progress as page events, and answers with JSON or with the engine's failure text.
 */
#include "main/engine_commands.h"

#include <expected>
#include <memory>
#include <string>

#include "main/json_text.h"
#include "main/progress.h"
#include "setup/install_worker.h"
#include "setup/uninstall_worker.h"
#include "shell/call_args.h"

namespace molvex::app {
namespace {

// Runs one engine worker on the blocking pool with progress going to the page, then answers the
// call from a worker thread: the result written by to_json, or the worker's sentence unchanged.
template <class Work, class ToJson>
void answer_from_worker(shell::CommandCall& call, Work work, ToJson to_json) {
    shell::AppHandle* app = call.app;
    using Outcome = decltype(work(setup::ProgressSink{}));
    // The outcome is shared because answer_from_worker returns before either lambda runs: the
    // blocking lambda fills it and the second lambda reads it, which relies on the runtime running
    // them in that order.
    auto outcome = std::make_shared<Outcome>();
    app->runtime().spawn_blocking(
        [app, outcome, work = std::move(work)] {
            // Each progress report becomes a setup-progress event through the raw app pointer, so
            // the app must outlive the work.
            const setup::ProgressSink progress = [app](std::string_view step, double fraction) {
                emit_progress(*app, step, fraction);
            };
            *outcome = work(progress);
        },
        [responder = call.responder, outcome, to_json]() mutable {
            if (*outcome) {
                responder.resolve_json(to_json(**outcome));
            } else {
                responder.reject_message(outcome->error());
            }
        });
}

}  // namespace

void answer_run_install(shell::CommandCall& call) {
    // Arguments are checked in the order dir, desktop, theme; the first bad one rejects the call,
    // and no engine work starts.
    auto dir = shell::string_arg(call, "dir");
    if (!dir) return call.responder.reject_message(dir.error());
    const auto desktop = shell::bool_arg(call, "desktop");
    if (!desktop) return call.responder.reject_message(desktop.error());
    auto theme = shell::string_arg(call, "theme");
    if (!theme) return call.responder.reject_message(theme.error());

    answer_from_worker(
        call,
        [dir = std::move(*dir), theme = std::move(*theme), desktop = *desktop](const setup::ProgressSink& progress) {
            return setup::perform_install(progress, dir, theme, desktop);
        },
        [](const std::string& folder) { return json_string(folder); });
}

// Example: reverted true with 2 failures gives {"reverted":true,"revertFailures":2}.
std::string uninstall_result_json(const setup::UninstallOutcome& outcome) {
    return std::string(R"({"reverted":)") + std::string(json_bool(outcome.reverted)) + R"(,"revertFailures":)" +
           std::to_string(outcome.revert_failures) + "}";
}

void answer_run_uninstall(shell::CommandCall& call) {
    const auto revert = shell::bool_arg(call, "revert");
    if (!revert) return call.responder.reject_message(revert.error());

    answer_from_worker(
        call, [revert = *revert](const setup::ProgressSink& progress) { return setup::perform_uninstall(progress, revert); },
        uninstall_result_json);
}

}  // namespace molvex::app
