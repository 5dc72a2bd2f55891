// Helpers shared by the Win32 backend's files; nothing outside win32/ includes this.
#pragma once

// error.h names Win32 codes that <windows.h> defines as macros, so it must come first; the
// backend's files include <windows.h> only through this header and use the macros after it.
#include "platform/error.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/scoped_handle.h"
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

// Ordinal comparisons of names without regard to case, as the file system and the environment
// compare them.
inline int compare_ignoring_case(std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE);
}
inline bool same_ignoring_case(std::wstring_view a, std::wstring_view b) {
    return compare_ignoring_case(a, b) == CSTR_EQUAL;
}

// A file's identity as GetFileInformationByHandle reports it: volume serial number and file index.
inline FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// Renames the entry behind the handle; `flags` stand where the classic call has ReplaceIfExists.
inline bool rename_by_handle(HANDLE handle, const std::wstring& target, FILE_INFO_BY_HANDLE_CLASS kind, DWORD flags) {
    // FILE_RENAME_INFO ends in the name, NUL-terminated; the buffer is sized for it.
    std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + (target.size() + 1) * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    std::memcpy(info, &flags, sizeof flags);
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::copy(target.begin(), target.end(), info->FileName);
    info->FileName[target.size()] = L'\0';
    return ::SetFileInformationByHandle(handle, kind, info, static_cast<DWORD>(buffer.size()));
}

// The calling thread's last error as a failed result.
inline std::unexpected<OsError> last_error() { return fail(::GetLastError()); }

// The kinds of handle the backend owns, one close function each.
struct KernelHandle {
    using Value = HANDLE;
    static Value none() { return nullptr; }
    static bool valid(Value handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void close(Value handle) { ::CloseHandle(handle); }
};
struct FindHandle {
    using Value = HANDLE;
    static Value none() { return INVALID_HANDLE_VALUE; }
    static bool valid(Value handle) { return handle != INVALID_HANDLE_VALUE; }
    static void close(Value handle) { ::FindClose(handle); }
};
// A buffer the system allocated for the caller (FORMAT_MESSAGE_ALLOCATE_BUFFER, CommandLineToArgvW).
template <typename T>
struct LocalBuffer {
    using Value = T*;
    static Value none() { return nullptr; }
    static bool valid(Value buffer) { return buffer != nullptr; }
    static void close(Value buffer) { ::LocalFree(buffer); }
};

struct RegistryHandle {
    using Value = HKEY;
    static Value none() { return nullptr; }
    static bool valid(Value key) { return key != nullptr; }
    static void close(Value key) { ::RegCloseKey(key); }
};
// This process's environment block as GetEnvironmentStringsW gives it.
struct EnvironmentStrings {
    using Value = wchar_t*;
    static Value none() { return nullptr; }
    static bool valid(Value block) { return block != nullptr; }
    static void close(Value block) { ::FreeEnvironmentStringsW(block); }
};

using Handle = ScopedHandle<KernelHandle>;
using Search = ScopedHandle<FindHandle>;
using Key = ScopedHandle<RegistryHandle>;
using Environment = ScopedHandle<EnvironmentStrings>;
template <typename T>
using LocalMemory = ScopedHandle<LocalBuffer<T>>;

}  // namespace molvex::platform::win32_backend
