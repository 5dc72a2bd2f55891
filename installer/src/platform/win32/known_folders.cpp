// Win32: the program's own file and the current user's desktop folder.
#include "platform/known_folders.h"

#include "platform/win32/wide.h"

#include <shlobj.h>

namespace molvex::platform {

Result<std::string> current_exe_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return win32_backend::last_error();
        // A path cut short fills the whole buffer.
        if (length < path.size()) {
            path.resize(length);
            return win32_backend::narrow_exact(path);
        }
        path.resize(path.size() * 2);
    }
}

std::optional<std::string> desktop_folder() {
    wchar_t* folder = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &folder);
    std::optional<std::string> text;
    if (SUCCEEDED(result)) text = utf16_to_utf8_strict(win32_backend::units(folder));
    // The buffer is the caller's to free even when the call fails.
    ::CoTaskMemFree(folder);
    return text;
}

}  // namespace molvex::platform
