/*
 * Plants and removes links for the tests and watches a folder tree for name changes. plant_link
 * first asks Windows for an unprivileged symbolic link and checks that the name really became a
 * reparse point; otherwise it runs the HOST_LINK helper and waits for its exit code. remove_link
 * deletes a link that opens as itself directly and otherwise hands the name to the same helper.
 * TreeWatch opens the folder for overlapped reads and queues one ReadDirectoryChangesW as it is
 * built; first_change waits for that read, takes its first record and closes the watch, so each
 * watch reports at most one change.
 */
#include "links.h"

#include <windows.h>

#include <string>
#include <utility>

#include "platform/utf16.h"

namespace molvex::testing {

namespace {

// Each UTF-16 unit is copied into one wchar_t, which holds because wchar_t is 16 bits on Windows.
std::wstring wide(std::string_view text) {
    const std::u16string units = platform::utf8_to_utf16(text);
    return {units.begin(), units.end()};
}

// Reinterprets the wchar_t data as char16_t, relying on the same 16-bit width on Windows.
std::string narrow(std::wstring_view text) {
    return platform::utf16_to_utf8_lossy(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

bool is_reparse_point(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Runs the host-link helper to its end: 0 done, 2 not on Wine, 1 failed.
DWORD host_link(std::wstring arguments) {
    // The helper's path is quoted so that spaces in it survive command-line parsing; callers pass
    // the arguments already quoted.
    std::wstring command = L"\"" + wide(HOST_LINK) + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                          &process)) {
        return 1;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    // Starts at 1 so that a failed GetExitCodeProcess reads as a failure.
    DWORD code = 1;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    return code;
}

std::wstring quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

}  // namespace

bool plant_link(std::string_view link, std::string_view target) {
    const std::wstring at = wide(link), to = wide(target);
    const DWORD target_attributes = ::GetFileAttributesW(to.c_str());
    const DWORD folder = target_attributes != INVALID_FILE_ATTRIBUTES && (target_attributes & FILE_ATTRIBUTE_DIRECTORY)
                             ? SYMBOLIC_LINK_FLAG_DIRECTORY
                             : 0;
    // A call that reports success but leaves no reparse point at the name falls through to the
    // helper as well.
    if (::CreateSymbolicLinkW(at.c_str(), to.c_str(), folder | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
        is_reparse_point(at)) {
        return true;
    }
    // Only exit 0 counts: both 2 (no host path) and 1 (failed) make this false.
    return host_link(L"make " + quoted(at) + L" " + quoted(to)) == 0;
}

bool remove_link(std::string_view link) {
    const std::wstring at = wide(link);
    // A link that opens as itself is deleted as a file, or else removed as a folder, which is how
    // a directory symbolic link goes; any other name is passed to the helper, where exit 2 still
    // counts as done.
    if (opens_as_itself(link)) return ::DeleteFileW(at.c_str()) || ::RemoveDirectoryW(at.c_str());
    // A host link may be left whether or not it still leads anywhere.
    return host_link(L"remove " + quoted(at)) != 1;
}

bool opens_as_itself(std::string_view link) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens the name without following it, and
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened at all; only attributes are read.
    HANDLE handle = ::CreateFileW(wide(link).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    const bool read = ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag);
    ::CloseHandle(handle);
    return read && (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

TreeWatch::TreeWatch(std::string_view folder) {
    // The header keeps OVERLAPPED as raw bytes, so this checks at compile time that the 64 bytes
    // are enough.
    static_assert(sizeof overlapped_ >= sizeof(OVERLAPPED));
    folder_ = ::CreateFileW(wide(folder).c_str(), FILE_LIST_DIRECTORY,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    // With folder_ left null, first_change returns nullopt and close skips the folder.
    if (folder_ == INVALID_HANDLE_VALUE) {
        folder_ = nullptr;
        return;
    }
    // Manual-reset and unsignaled; it is set when the queued read completes.
    event_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto* overlapped = reinterpret_cast<OVERLAPPED*>(overlapped_);
    overlapped->hEvent = event_;
    // Asked for at once, so that changes from here on are kept.
    if (!::ReadDirectoryChangesW(folder_, buffer_, sizeof buffer_, TRUE, FILE_NOTIFY_CHANGE_FILE_NAME, nullptr,
                                 overlapped, nullptr)) {
        close();
    }
}

TreeWatch::~TreeWatch() { close(); }

std::optional<std::string> TreeWatch::first_change() {
    if (!folder_) return std::nullopt;
    DWORD bytes = 0;
    // The TRUE makes this block until the queued read completes.
    const bool done = ::GetOverlappedResult(folder_, reinterpret_cast<OVERLAPPED*>(overlapped_), &bytes, TRUE);
    std::optional<std::string> name;
    // Only the first record is read. FileNameLength is in bytes, so a 10-byte name gives 5
    // characters.
    if (done && bytes >= sizeof(FILE_NOTIFY_INFORMATION)) {
        const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer_);
        name = narrow(std::wstring_view(change->FileName, change->FileNameLength / sizeof(wchar_t)));
    }
    close();
    return name;
}

void TreeWatch::close() {
    if (folder_) {
        ::CancelIoEx(folder_, reinterpret_cast<OVERLAPPED*>(overlapped_));
        DWORD bytes = 0;
        ::GetOverlappedResult(folder_, reinterpret_cast<OVERLAPPED*>(overlapped_), &bytes, TRUE);
        ::CloseHandle(std::exchange(folder_, nullptr));
    }
    if (event_) ::CloseHandle(std::exchange(event_, nullptr));
}

}  // namespace molvex::testing
