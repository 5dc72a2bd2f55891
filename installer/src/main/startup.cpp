#include "main/startup.h"

#include <optional>
#include <utility>

#include "config/context.h"
#include "main/dispatch.h"
#include "main/fatal_stop.h"
#include "main/mode.h"
#include "platform/running_image.h"
#include "setup/self_delete.h"
#include "shell/bridge_scripts.h"
#include "shell/shell.h"

namespace molvex::app {

void run_setup(const shell::PageTable& pages) {
    const bool uninstall = is_uninstall_mode();
    // Taken now, while the path still names this program's file, for the delete at exit.
    std::optional<platform::RunningImage> own_file;
    if (uninstall) {
        if (auto identified = platform::RunningImage::identify()) own_file = *identified;
    }

    shell::Builder builder;
    builder.folder_dialog_plugin();
    builder.command_handler(dispatch_command);

    auto context = config::build_application_context_on_startup_thread(pages, shell::page_bridge_scripts());
    if (!context) fatal_stop(context.error());

    auto app = builder.build(std::move(*context));
    if (!app) fatal_stop("error while starting Molvex Setup: " + app.error());

    (*app)->run([uninstall, own_file](shell::RunEvent event) {
        const bool exited = event.kind == shell::RunEventKind::exit;
        setup::schedule_self_delete(uninstall, exited, own_file ? &*own_file : nullptr);
    });
    // The shell ends the process when its loop is over; the compiler cannot see that through
    // a virtual call.
    std::unreachable();
}

}  // namespace molvex::app
