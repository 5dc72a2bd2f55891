// Win32: environment variables of the running process.
#include "platform/environment.h"

#include "platform/win32/wide.h"

namespace molvex::platform {

EnvVar env_var(std::string_view name) {
    if (name.empty() || name.find('=') != std::string_view::npos) return {};
    const std::wstring wide_name = win32_backend::wide(name);
    std::wstring value(64, L'\0');
    for (;;) {
        const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        // A variable holding the empty text counts as unset, as cmd.exe's "set NAME=" leaves it.
        if (length == 0) return {};
        // A buffer too small is answered with the size needed, terminating NUL included.
        if (length < value.size()) {
            value.resize(length);
            break;
        }
        value.resize(length);
    }
    const auto text = utf16_to_utf8_strict(win32_backend::units(value));
    // Kept as the system gave it: a path in it must name the same folder when it goes back.
    if (!text) return {EnvVar::State::not_unicode, win32_backend::narrow_exact(value)};
    return {EnvVar::State::set, *text};
}

}  // namespace molvex::platform
