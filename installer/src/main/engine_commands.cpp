#include "main/engine_commands.h"

#include <expected>
#include <memory>
#include <string>

#include "main/args.h"
#include "main/json_text.h"
#include "main/progress.h"
#include "setup/install_worker.h"
#include "setup/uninstall_worker.h"

namespace molvex::app {

void answer_run_install(shell::CommandCall& call) {
    auto dir = string_arg(call, "dir");
    if (!dir) return call.responder.reject_message(dir.error());
    const auto desktop = bool_arg(call, "desktop");
    if (!desktop) return call.responder.reject_message(desktop.error());
    auto theme = string_arg(call, "theme");
    if (!theme) return call.responder.reject_message(theme.error());

    shell::AppHandle* app = call.app;
    auto outcome = std::make_shared<std::expected<std::string, std::string>>();
    app->runtime().spawn_blocking(
        [app, outcome, dir = std::move(*dir), theme = std::move(*theme), desktop = *desktop] {
            const setup::ProgressSink progress = [app](std::string_view step, double fraction) {
                emit_progress(*app, step, fraction);
            };
            *outcome = setup::perform_install(progress, dir, theme, desktop);
        },
        [responder = call.responder, outcome]() mutable {
            if (*outcome) {
                responder.resolve_json(json_string(**outcome));
            } else {
                responder.reject_message(outcome->error());
            }
        });
}

std::string uninstall_result_json(const setup::UninstallOutcome& outcome) {
    return std::string(R"({"reverted":)") + std::string(json_bool(outcome.reverted)) + R"(,"revertFailures":)" +
           std::to_string(outcome.revert_failures) + "}";
}

void answer_run_uninstall(shell::CommandCall& call) {
    const auto revert = bool_arg(call, "revert");
    if (!revert) return call.responder.reject_message(revert.error());

    shell::AppHandle* app = call.app;
    auto outcome = std::make_shared<std::expected<setup::UninstallOutcome, std::string>>();
    app->runtime().spawn_blocking(
        [app, outcome, revert = *revert] {
            const setup::ProgressSink progress = [app](std::string_view step, double fraction) {
                emit_progress(*app, step, fraction);
            };
            *outcome = setup::perform_uninstall(progress, revert);
        },
        [responder = call.responder, outcome]() mutable {
            if (*outcome) {
                responder.resolve_json(uninstall_result_json(**outcome));
            } else {
                responder.reject_message(outcome->error());
            }
        });
}

}  // namespace molvex::app
