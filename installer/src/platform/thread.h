// Threads whose stack size the caller chooses, which the standard library cannot set.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/error.h"

namespace molvex::platform {

// Runs work on a new thread with the given stack size and name, and waits for it to end.
// Fails only when the thread cannot be created; work has not run then.
Status run_on_new_thread(std::size_t stack_size, std::string_view name, std::function<void()> work);

}  // namespace molvex::platform
