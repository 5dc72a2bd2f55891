/*
 * Thin wrappers over Win32 calls that the Windows tests need and the platform layer does not
 * offer: environment variables, folder links, Credential Manager entries, thread and stack facts,
 * free disk space, file attributes, an exclusive-delete file hold and a process count. Each
 * function converts its UTF-8 or UTF-16 input with the local wide helper and reports failure as
 * false, an empty value or nullopt instead of throwing. None of them keep state between calls,
 * except that the hold lives until its last shared_ptr copy goes.
 */
#include "win32_calls.h"

#include <windows.h>
#include <tlhelp32.h>
#include <wincred.h>

#include <cwchar>

#include "platform/utf16.h"

// In kernel32's import library, but not declared by the toolchain's headers.
extern "C" __declspec(dllimport) HRESULT WINAPI GetThreadDescription(HANDLE thread, PWSTR* description);

namespace molvex::testing {

namespace {

// Copies each UTF-16 code unit into a wchar_t unchanged; this works only because wchar_t is 16
// bits on Windows, so no transcoding is needed.
std::wstring wide(std::u16string_view text) { return {text.begin(), text.end()}; }

}  // namespace

bool set_environment(std::u16string_view name, std::optional<std::u16string> value) {
    const std::wstring wide_value = value ? wide(*value) : std::wstring();
    return ::SetEnvironmentVariableW(wide(name).c_str(), value ? wide_value.c_str() : nullptr);
}

bool make_folder_link(std::string_view link, std::string_view target) {
    return ::CreateSymbolicLinkW(wide(platform::utf8_to_utf16(link)).c_str(),
                                 wide(platform::utf8_to_utf16(target)).c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
}

int large_icon_size() { return ::GetSystemMetrics(SM_CXICON); }

bool store_credential(std::string_view target) {
    std::wstring name = wide(platform::utf8_to_utf16(target));
    char secret[] = "secret";
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = name.data();
    // The blob is the six bytes of the text without its terminating null, which sizeof would
    // otherwise count.
    credential.CredentialBlobSize = sizeof secret - 1;
    credential.CredentialBlob = reinterpret_cast<BYTE*>(secret);
    // Local-machine persistence keeps the credential beyond the current logon session for this
    // user, so separately started processes such as the uninstaller or cmdkey can find and delete
    // it.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    return ::CredWriteW(&credential, 0);
}

bool has_credential(std::string_view target) {
    CREDENTIALW* credential = nullptr;
    if (!::CredReadW(wide(platform::utf8_to_utf16(target)).c_str(), CRED_TYPE_GENERIC, 0, &credential)) return false;
    ::CredFree(credential);
    return true;
}

std::size_t current_stack_size() {
    ULONG_PTR low = 0, high = 0;
    ::GetCurrentThreadStackLimits(&low, &high);
    // The high and low limits span the thread's whole reserved stack, so this is the reservation
    // and not the part committed so far.
    return high - low;
}

std::u16string current_thread_name() {
    wchar_t* name = nullptr;
    if (FAILED(::GetThreadDescription(::GetCurrentThread(), &name))) return {};
    // The system allocates the description; it is copied into the result before LocalFree releases
    // it.
    const std::u16string text(name, name + std::wcslen(name));
    ::LocalFree(name);
    return text;
}

std::optional<std::uint64_t> free_disk_bytes(std::string_view folder) {
    ULARGE_INTEGER available;
    // The first out parameter is the space available to the calling user, which honours disk
    // quotas, not the volume's total free space.
    if (!::GetDiskFreeSpaceExW(wide(platform::utf8_to_utf16(folder)).c_str(), &available, nullptr, nullptr)) {
        return std::nullopt;
    }
    return available.QuadPart;
}

bool make_read_only(std::string_view path) {
    const std::wstring name = wide(platform::utf8_to_utf16(path));
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    // ORing the flag into the current attributes keeps hidden, system and other bits; a path whose
    // attributes cannot be read yields false without any change.
    return attributes != INVALID_FILE_ATTRIBUTES && ::SetFileAttributesW(name.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
}

bool is_read_only(std::string_view path) {
    const DWORD attributes = ::GetFileAttributesW(wide(platform::utf8_to_utf16(path)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

std::shared_ptr<void> hold_without_delete_sharing(std::string_view path) {
    // Sharing only FILE_SHARE_READ makes any later open for delete, rename or write by another
    // process fail while the handle is open.
    HANDLE file = ::CreateFileW(wide(platform::utf8_to_utf16(path)).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    // The shared_ptr's deleter is CloseHandle, so the hold ends when the last copy is destroyed.
    return std::shared_ptr<void>(file, ::CloseHandle);
}

std::optional<std::size_t> processes_named(std::string_view image) {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return std::nullopt;
    const std::wstring name = wide(platform::utf8_to_utf16(image));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    std::size_t count = 0;
    // CompareStringOrdinal with TRUE matches names without regard to letter case, and -1 lengths
    // take both strings up to their nulls; a count of zero is a valid answer.
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        if (::CompareStringOrdinal(entry.szExeFile, -1, name.c_str(), -1, TRUE) == CSTR_EQUAL) ++count;
    }
    ::CloseHandle(snapshot);
    return count;
}

}  // namespace molvex::testing
