// Helpers shared by the Win32 backend's files; nothing outside win32/ includes this.
#pragma once

// error.h names Win32 codes that <windows.h> defines as macros, so it must come first; the
// backend's files include <windows.h> only through this header and use the macros after it.
#include "platform/error.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/utf16.h"

namespace molvex::platform::win32_backend {

// UTF-8 text as the wide text of Win32 calls.
inline std::wstring wide(std::string_view text) {
    const std::u16string units = utf8_to_utf16(text);
    return {units.begin(), units.end()};
}

inline std::u16string_view units(std::wstring_view text) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

inline std::string narrow_lossy(std::wstring_view text) { return utf16_to_utf8_lossy(units(text)); }
// A path as the system gave it, for handing back to the system.
inline std::string narrow_exact(std::wstring_view text) { return utf16_to_wtf8(units(text)); }

// The calling thread's last error as a failed result.
inline std::unexpected<OsError> last_error() { return fail(::GetLastError()); }

// Closes a kernel handle when it goes out of scope.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    ~Handle() { reset(); }

    HANDLE get() const { return handle_; }
    HANDLE release() { return std::exchange(handle_, nullptr); }
    explicit operator bool() const { return handle_ != nullptr; }
    void reset() {
        if (handle_) ::CloseHandle(std::exchange(handle_, nullptr));
    }

private:
    HANDLE handle_ = nullptr;
};

}  // namespace molvex::platform::win32_backend
