/*
 * Builds the shell's application context from the build-time configuration, the embedded page
 * table and the bridge scripts. It can run on the caller's thread, or on a dedicated start-up
 * thread with a larger stack whose result is handed back.
 */
#include "config/context.h"

#include <optional>

#include "config/app_config.h"
#include "config/permissions.h"
#include "platform/thread.h"
#include "platform/window_icon.h"

namespace molvex::config {

shell::ApplicationContext build_application_context(shell::PageTable pages, std::vector<std::string> bridge_scripts) {
    shell::ApplicationContext context;
    context.config = app_config();
    context.pages = pages;
    // A missing icon leaves window_icon unset; the pixel buffer is moved into the context rather
    // than copied.
    if (auto icon = platform::load_window_icon()) {
        context.window_icon = shell::WindowIcon{std::move(icon->rgba), icon->width, icon->height};
    }
    context.package = package_info();
    context.message_pattern = shell::MessagePattern::plain;
    context.bridge_scripts = std::move(bridge_scripts);
    context.permissions = permission_authority();
    return context;
}

std::expected<shell::ApplicationContext, std::string> build_application_context_on_startup_thread(
    shell::PageTable pages, std::vector<std::string> bridge_scripts) {
    std::optional<shell::ApplicationContext> context;
    // The lambda fills the local optional by reference, and that optional is read only after
    // run_on_new_thread has returned successfully.
    auto started = platform::run_on_new_thread(startup_thread_stack_bytes, "app-context", [&] {
        context = build_application_context(pages, std::move(bridge_scripts));
    });
    if (!started) {
        return std::unexpected("unable to create thread with 8MiB stack: " + platform::error_text(started.error()));
    }
    return std::move(*context);
}

}  // namespace molvex::config
