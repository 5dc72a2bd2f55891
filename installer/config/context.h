// The application context that start-up hands to the shell, built once from the build-time data.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "shell/application_context.h"

namespace molvex::config {

// The configuration, the page files with their script hashes, the window icon the program carries
// (none when it carries none), the package information, the plain message pattern, the page bridge
// scripts and the permission authority.
shell::ApplicationContext build_application_context(shell::PageTable pages, std::vector<std::string> bridge_scripts);

inline constexpr std::size_t startup_thread_stack_bytes = 8 * 1024 * 1024;

// build_application_context on its own start-up thread with an 8 MiB stack; waits for it to end.
// Fails with "unable to create thread with 8MiB stack: " and the system's text when the thread
// cannot start.
std::expected<shell::ApplicationContext, std::string> build_application_context_on_startup_thread(
    shell::PageTable pages, std::vector<std::string> bridge_scripts);

}  // namespace molvex::config
