// Win32: threads with a chosen stack size, through CreateThread.
#include "platform/thread.h"

#include "platform/win32/wide.h"

namespace molvex::platform {

// Thread names serve debuggers only, and the toolchain's headers lack SetThreadDescription: the
// name is not set here.
Status run_on_new_thread(std::size_t stack_size, std::string_view, std::function<void()> work) {
    // The size reserves the stack rather than committing it, as the linker's stack setting does.
    win32_backend::Handle thread(::CreateThread(
        nullptr, stack_size,
        [](void* argument) -> DWORD {
            (*static_cast<std::function<void()>*>(argument))();
            return 0;
        },
        &work, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!thread) return win32_backend::last_error();
    ::WaitForSingleObject(thread.get(), INFINITE);
    return {};
}

}  // namespace molvex::platform
