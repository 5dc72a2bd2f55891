/*
 * Routes a page call by name through a fixed five-entry table; each entry says whether its answer
 * function runs on the caller's thread or in a spawned task.
 */
#include "main/dispatch.h"

#include <string_view>

#include "main/engine_commands.h"
#include "main/launch_app.h"
#include "main/pick_folder.h"
#include "main/setup_info.h"

namespace molvex::app {

namespace {

enum class Answered { at_once, in_task };

struct Command {
    std::string_view name;
    Answered answered;
    void (*answer)(shell::CommandCall& call);
};

constexpr Command commands[] = {
    {"setup_info", Answered::at_once, answer_setup_info},
    {"launch_app", Answered::at_once, answer_launch_app},
    {"pick_folder", Answered::in_task, answer_pick_folder},
    {"run_install", Answered::in_task, answer_run_install},
    {"run_uninstall", Answered::in_task, answer_run_uninstall},
};

}  // namespace

bool dispatch_command(shell::CommandCall& call) {
    for (const Command& command : commands) {
        if (call.name != command.name) continue;
        if (command.answered == Answered::at_once) {
            command.answer(call);
        } else {
            // The task owns the call from here; nothing waits for it or keeps its handle.
            shell::TaskRuntime& runtime = call.app->runtime();
            // The call is moved into the task, so after a true return for an in-task command the
            // caller's call is moved-from and must not be used.
            runtime.spawn([answer = command.answer, task_call = std::move(call)]() mutable {
                answer(task_call);
            });
        }
        return true;
    }
    // Unknown names fall through to the shell untouched.
    return false;
}

}  // namespace molvex::app
