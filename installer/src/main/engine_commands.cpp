#include "main/engine_commands.h"

#include <expected>
#include <memory>
#include <string>

#include "main/args.h"
#include "main/json_text.h"
#include "main/progress.h"
#include "setup/install_worker.h"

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

void answer_run_uninstall(shell::CommandCall& call) {
    if (const auto revert = bool_arg(call, "revert"); !revert) return call.responder.reject_message(revert.error());
    call.responder.reject_message("Removal is not available in this build.");
}

}  // namespace molvex::app
