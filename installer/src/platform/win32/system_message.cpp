// Win32: the system's own message text for an error code.
#include "platform/error.h"

#include "platform/win32/wide.h"

namespace molvex::platform {

std::string system_message(std::uint32_t code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const win32_backend::LocalMemory<wchar_t> owned(buffer);
    if (length == 0) return {};
    return win32_backend::narrow_lossy(std::wstring_view(buffer, length));
}

}  // namespace molvex::platform
