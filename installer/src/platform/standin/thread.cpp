// Stand-in machine: threads with a chosen stack size, on POSIX threads.
#include "platform/thread.h"

#include <pthread.h>

#include <string>

#include "platform/standin/internal.h"

namespace molvex::platform {

Status run_on_new_thread(std::size_t stack_size, std::string_view name, std::function<void()> work) {
    pthread_attr_t attributes;
    if (const int code = pthread_attr_init(&attributes)) return standin::fail_errno(code);
    int code = pthread_attr_setstacksize(&attributes, stack_size);
    pthread_t thread{};
    if (code == 0) {
        code = pthread_create(
            &thread, &attributes,
            [](void* argument) -> void* {
                (*static_cast<std::function<void()>*>(argument))();
                return nullptr;
            },
            &work);
    }
    pthread_attr_destroy(&attributes);
    if (code != 0) return standin::fail_errno(code);

    // Thread names are limited to 15 bytes on Linux.
    pthread_setname_np(thread, std::string(name.substr(0, 15)).c_str());
    pthread_join(thread, nullptr);
    return {};
}

}  // namespace molvex::platform
