// Start-up's context thread uses POSIX threads, which both toolchains of the project provide, because
// std::thread cannot be given a stack size.
#include "config/context.h"

#include <optional>
#include <system_error>

#include <pthread.h>

#include "config/app_config.h"
#include "config/permissions.h"

namespace molvex::config {

shell::ApplicationContext build_application_context(shell::PageTable pages, std::vector<std::string> bridge_scripts) {
    shell::ApplicationContext context;
    context.config = app_config();
    context.pages = pages;
    context.package = package_info();
    context.message_pattern = shell::MessagePattern::plain;
    context.bridge_scripts = std::move(bridge_scripts);
    context.permissions = permission_authority();
    return context;
}

std::expected<void, std::string> run_on_thread(std::size_t stack_bytes, const char* name,
                                               const std::function<void()>& work) {
    const auto failure = [stack_bytes](int code) {
        return std::unexpected("unable to create thread with " + std::to_string(stack_bytes / (1024 * 1024)) +
                               "MiB stack: " + std::system_category().message(code) + " (os error " +
                               std::to_string(code) + ")");
    };

    pthread_attr_t attributes;
    if (const int code = pthread_attr_init(&attributes)) return failure(code);
    int code = pthread_attr_setstacksize(&attributes, stack_bytes);
    pthread_t thread{};
    if (code == 0) {
        code = pthread_create(
            &thread, &attributes,
            [](void* argument) -> void* {
                (*static_cast<const std::function<void()>*>(argument))();
                return nullptr;
            },
            const_cast<std::function<void()>*>(&work));
    }
    pthread_attr_destroy(&attributes);
    if (code != 0) return failure(code);

    pthread_setname_np(thread, name);
    pthread_join(thread, nullptr);
    return {};
}

std::expected<shell::ApplicationContext, std::string> build_application_context_on_startup_thread(
    shell::PageTable pages, std::vector<std::string> bridge_scripts) {
    std::optional<shell::ApplicationContext> context;
    auto started = run_on_thread(startup_thread_stack_bytes, "app-context", [&] {
        context = build_application_context(pages, std::move(bridge_scripts));
    });
    if (!started) return std::unexpected(started.error());
    return std::move(*context);
}

}  // namespace molvex::config
