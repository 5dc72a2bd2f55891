#include "main/launch_app.h"

#include "shell/call_args.h"
#include "windows_paths/paths.h"
#include "system/queries.h"

namespace molvex::app {

platform::Command launch_command(std::string_view dir) {
    platform::Command command;
    command.program = windows_paths::join(dir, system::product_exe_name);
    command.working_dir = std::string(dir);
    return command;
}

std::expected<void, std::string> launch_app(std::string_view dir) {
    // The start attempt is the test: nothing is checked first, and the process is let go at once.
    auto started = platform::start_process(launch_command(dir));
    if (!started) return std::unexpected("Could not open Molvex: " + platform::error_text(started.error()));
    return {};
}

void answer_launch_app(shell::CommandCall& call) {
    const auto dir = shell::string_arg(call, "dir");
    if (!dir) return call.responder.reject_message(dir.error());
    if (const auto launched = launch_app(*dir); !launched) return call.responder.reject_message(launched.error());
    call.responder.resolve_json("null");
}

}  // namespace molvex::app
