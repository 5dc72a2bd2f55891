// Win32: threads with a chosen stack size, through CreateThread.
#include "platform/thread.h"

#include "platform/win32/wide.h"

// In kernel32's import library, but not declared by the toolchain's headers.
extern "C" __declspec(dllimport) HRESULT WINAPI SetThreadDescription(HANDLE thread, PCWSTR description);

namespace molvex::platform {

namespace {

struct Start {
    std::wstring name;
    std::function<void()>* work;
};

}  // namespace

Status run_on_new_thread(std::size_t stack_size, std::string_view name, std::function<void()> work) {
    Start start{win32_backend::wide(name), &work};
    // The size reserves the stack rather than committing it, as the linker's stack setting does.
    win32_backend::Handle thread(::CreateThread(
        nullptr, stack_size,
        [](void* argument) -> DWORD {
            auto* given = static_cast<Start*>(argument);
            // The name serves debuggers and crash reports only; a refusal changes nothing.
            static_cast<void>(::SetThreadDescription(::GetCurrentThread(), given->name.c_str()));
            (*given->work)();
            return 0;
        },
        &start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!thread) return win32_backend::last_error();
    ::WaitForSingleObject(thread.get(), INFINITE);
    return {};
}

}  // namespace molvex::platform
