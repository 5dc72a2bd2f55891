// Win32: files and folders through the wide-character file API.
#include "platform/files.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/wide.h"
#include "windows_paths/paths.h"

#include <winternl.h>

namespace molvex::platform {

using win32_backend::Handle;
using win32_backend::last_error;
using win32_backend::rename_by_handle;
using win32_backend::wide;

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens what the path names for querying only, following links; folders open too.
Result<Handle> open_for_query(const std::wstring& path) {
    Handle handle(::CreateFileW(path.c_str(), 0, share_all, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                nullptr));
    if (!handle) return last_error();
    return handle;
}

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring child_of(const std::wstring& folder, std::wstring_view name) {
    std::wstring child = folder;
    if (!child.empty() && !is_separator(child.back())) child += L'\\';
    return child.append(name);
}

// The longest path the system names, in UTF-16 code units: no answer needs a larger buffer.
constexpr std::size_t longest_path = 32767;
// Room for a name at the first query, in UTF-16 code units: well past the old limit, which most
// paths keep within, so that one query is the rule and only a longer name asks again.
constexpr std::size_t first_name_room = 4 * MAX_PATH;

// The handle's path on its volume, as the file system names it now.
Result<std::wstring> name_of(HANDLE handle) {
    std::vector<std::byte> buffer(sizeof(FILE_NAME_INFO) + first_name_room * sizeof(wchar_t));
    while (!::GetFileInformationByHandleEx(handle, FileNameInfo, buffer.data(), static_cast<DWORD>(buffer.size()))) {
        if (::GetLastError() != ERROR_MORE_DATA) return last_error();
        if (buffer.size() > sizeof(FILE_NAME_INFO) + longest_path * sizeof(wchar_t)) return fail(ERROR_FILENAME_EXCED_RANGE);
        buffer.resize(buffer.size() * 2);
    }
    const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer.data());
    return std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t));
}

// Whether the handle's path on its volume is the expected one. The buffer has room for that name
// alone: a longer name is another name, and asking again for it would cost a second query, which
// on Wine takes as long as the open itself and grows with the depth of the path.
Result<bool> is_named(HANDLE handle, std::wstring_view expected) {
    std::vector<std::byte> buffer(sizeof(FILE_NAME_INFO) + expected.size() * sizeof(wchar_t));
    if (!::GetFileInformationByHandleEx(handle, FileNameInfo, buffer.data(), static_cast<DWORD>(buffer.size()))) {
        if (::GetLastError() == ERROR_MORE_DATA) return false;
        return last_error();
    }
    const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer.data());
    return win32_backend::same_ignoring_case(std::wstring_view(info->FileName, info->FileNameLength / sizeof(wchar_t)),
                                             expected);
}

// A folder held open so that its entries can be opened relative to it; name is name_of(handle).
struct Folder {
    Handle handle;
    std::wstring name;
};

// An entry opened as itself, never through a link, with what its handle says it is.
struct Entry {
    Handle handle;
    std::wstring name;  // as name_of gives it
    DWORD attributes = 0;

    bool is_link() const { return attributes & FILE_ATTRIBUTE_REPARSE_POINT; }
    bool is_folder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !is_link(); }
};

// Attributes are written only to take a read-only attribute off an entry about to be deleted.
constexpr ACCESS_MASK entry_access = DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;

// Opens the named entry of the folder without following a reparse point. A folder is held
// without delete sharing, so it cannot be renamed or replaced while it is open. Where the
// system follows a link regardless (Wine opens a host link's target), the handle is not at
// the name it was opened by: that entry is refused, its target left alone.
Result<Entry> open_entry(const Folder& folder, std::wstring_view name, ULONG share) {
    UNICODE_STRING relative{static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                            static_cast<USHORT>(name.size() * sizeof(wchar_t)), const_cast<wchar_t*>(name.data())};
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &relative, OBJ_CASE_INSENSITIVE, folder.handle.get(), nullptr);
    IO_STATUS_BLOCK status_block;
    HANDLE opened = nullptr;
    const NTSTATUS status =
        ::NtCreateFile(&opened, entry_access, &object, &status_block, nullptr, 0, share, FILE_OPEN,
                       FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (status < 0) return fail(::RtlNtStatusToDosError(status));
    Entry entry{Handle(opened), child_of(folder.name, name)};
    auto at_its_name = is_named(entry.handle.get(), entry.name);
    if (!at_its_name) return std::unexpected(at_its_name.error());
    if (!*at_its_name) return fail(ERROR_CANT_ACCESS_FILE);
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (!::GetFileInformationByHandleEx(entry.handle.get(), FileAttributeTagInfo, &tag, sizeof tag)) return last_error();
    entry.attributes = tag.FileAttributes;
    return entry;
}

// Splits a path into the folder that holds it and its last name.
Result<std::pair<std::wstring, std::wstring>> split_last(std::wstring path) {
    while (path.size() > 1 && is_separator(path.back())) path.pop_back();
    const auto cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos || cut + 1 == path.size()) return fail(ERROR_INVALID_NAME);
    std::wstring name = path.substr(cut + 1);
    if (name == L"." || name == L"..") return fail(ERROR_INVALID_NAME);
    path.resize(cut + 1);
    return std::pair{std::move(path), std::move(name)};
}

// Opens the path's last name as itself, relative to the folder that holds it. That folder is
// where the caller says it is, links on the way followed; only the last name is judged.
Result<std::pair<Folder, Entry>> open_last(const std::wstring& path, ULONG share) {
    auto parts = split_last(path);
    if (!parts) return std::unexpected(parts.error());
    Folder folder{Handle(::CreateFileW(parts->first.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                                       share_all, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)),
                  {}};
    if (!folder.handle) {
        const DWORD error = ::GetLastError();
        return fail(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
    }
    auto name = name_of(folder.handle.get());
    if (!name) return std::unexpected(name.error());
    folder.name = std::move(*name);
    auto entry = open_entry(folder, parts->second, share);
    if (!entry) return std::unexpected(entry.error());
    return std::pair{std::move(folder), std::move(*entry)};
}

// FileDispositionInfoEx and its flags, which the toolchain declares only for later targets.
constexpr auto disposition_ex = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD dispose_delete = 0x1, dispose_posix = 0x2, dispose_image_check = 0x4, dispose_ignore_read_only = 0x10;

// Marks what the handle holds for deletion. The name goes at once where the system allows it, so
// that its folder can go right after; a file mapped as a running program stays.
Status dispose(HANDLE handle) {
    DWORD flags = dispose_delete | dispose_posix | dispose_image_check | dispose_ignore_read_only;
    if (::SetFileInformationByHandle(handle, disposition_ex, &flags, sizeof flags)) return {};
    const DWORD error = ::GetLastError();
    if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION) {
        return fail(error);
    }
    FILE_DISPOSITION_INFO classic{TRUE};
    if (!::SetFileInformationByHandle(handle, FileDispositionInfo, &classic, sizeof classic)) return last_error();
    return {};
}

// Takes the read-only attribute off what the handle holds; false when it had none.
Result<bool> clear_read_only(HANDLE handle) {
    FILE_BASIC_INFO basic;
    if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) return last_error();
    if (!(basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) return false;
    basic.FileAttributes &= ~DWORD{FILE_ATTRIBUTE_READONLY};
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    // Zero times are left as they are.
    basic.CreationTime.QuadPart = basic.LastAccessTime.QuadPart = basic.LastWriteTime.QuadPart = basic.ChangeTime.QuadPart = 0;
    if (!::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic)) return last_error();
    return true;
}

// Deletes what the handle holds, read-only or not, as del /f does: where the system has no
// override of the attribute, the attribute goes first, on the same handle.
Status remove_by_handle(HANDLE handle) {
    const Status disposed = dispose(handle);
    if (disposed || disposed.error().code != ERROR_ACCESS_DENIED) return disposed;
    const auto cleared = clear_read_only(handle);
    if (!cleared || !*cleared) return disposed;
    return dispose(handle);
}

// Bytes of entries read at one query of a folder: hundreds of names at a time, and far more than
// the longest entry takes (a name is at most 255 code units).
constexpr std::size_t listing_room = 64 * 1024;

// Names of the folder's entries, read from its handle.
Result<std::vector<std::wstring>> entry_names(HANDLE folder) {
    std::vector<std::wstring> names;
    std::vector<std::byte> buffer(listing_room);
    for (auto kind = FileFullDirectoryRestartInfo;; kind = FileFullDirectoryInfo) {
        if (!::GetFileInformationByHandleEx(folder, kind, buffer.data(), static_cast<DWORD>(buffer.size()))) {
            if (::GetLastError() == ERROR_NO_MORE_FILES) return names;
            return last_error();
        }
        for (std::size_t offset = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(buffer.data() + offset);
            const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") names.emplace_back(name);
            if (entry->NextEntryOffset == 0) break;
            offset += entry->NextEntryOffset;
        }
    }
}

// A folder on the way down a tree delete, held without delete sharing until its contents are gone.
struct Level {
    Folder folder;
    std::string path;                  // as the caller named it
    std::vector<std::wstring> names;   // entries still to remove
    bool kept = false;                 // an entry stayed, so the folder stays too
};

Result<Level> open_level(Entry entry, std::string path) {
    auto names = entry_names(entry.handle.get());
    if (!names) return std::unexpected(names.error());
    return Level{Folder{std::move(entry.handle), std::move(entry.name)}, std::move(path), std::move(*names)};
}

// Removes an opened entry: a link or file as itself, a folder after its contents. The walk keeps
// its own stack, so a tree of any depth needs no deeper call stack; it goes on past failures and
// reports the first.
std::expected<void, TreeDeleteFailure> remove_tree(Entry top, const std::string& path) {
    if (!top.is_folder()) {
        if (const Status removed = remove_by_handle(top.handle.get()); !removed) {
            return std::unexpected(TreeDeleteFailure{path, removed.error()});
        }
        return {};
    }
    auto opened = open_level(std::move(top), path);
    if (!opened) return std::unexpected(TreeDeleteFailure{path, opened.error()});
    std::optional<TreeDeleteFailure> first;
    const auto note = [&](const std::string& entry, OsError error) {
        if (!first) first = TreeDeleteFailure{entry, error};
    };
    std::vector<Level> levels;
    levels.push_back(std::move(*opened));
    while (!levels.empty()) {
        if (levels.back().names.empty()) {
            const Level done = std::move(levels.back());
            levels.pop_back();
            bool kept = done.kept;
            if (!kept) {
                const Status removed = remove_by_handle(done.folder.handle.get());
                if (!removed) note(done.path, removed.error());
                kept = !removed;
            }
            if (kept && !levels.empty()) levels.back().kept = true;
            continue;
        }
        Level& level = levels.back();
        const std::wstring name = std::move(level.names.back());
        level.names.pop_back();
        const std::string entry_path =
            level.path + (level.path.ends_with('\\') || level.path.ends_with('/') ? "" : "\\") + win32_backend::narrow_lossy(name);
        const auto keep = [&](OsError error) {
            note(entry_path, error);
            level.kept = true;
        };
        auto entry = open_entry(level.folder, name, FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (!entry) {
            keep(entry.error());
            continue;
        }
        if (entry->is_folder()) {
            auto next = open_level(std::move(*entry), entry_path);
            if (!next) {
                keep(next.error());
                continue;
            }
            levels.push_back(std::move(*next));
            continue;
        }
        if (const Status removed = remove_by_handle(entry->handle.get()); !removed) keep(removed.error());
    }
    if (first) return std::unexpected(*first);
    return {};
}

// Removes what the name holds as itself, read-only or not: a file, or a link or junction without
// following it. A real folder is refused, as opening one for writing is.
Status remove_entry(const std::wstring& path) {
    auto opened = open_last(path, share_all);
    if (!opened) return std::unexpected(opened.error());
    if (opened->second.is_folder()) return fail(ERROR_ACCESS_DENIED);
    return remove_by_handle(opened->second.handle.get());
}

// FileRenameInfoEx and its flags, which the toolchain declares only for later targets. The flags
// take the place of the classic call's ReplaceIfExists.
constexpr auto rename_ex = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD rename_replace_existing = 0x1, rename_ignore_read_only = 0x40;

// Takes the read-only attribute off the file at the path, opened as itself; false when there is
// none to take off.
bool read_only_taken_off(const std::wstring& path) {
    auto opened = open_last(path, share_all);
    if (!opened || opened->second.is_folder()) return false;
    const auto cleared = clear_read_only(opened->second.handle.get());
    return cleared && *cleared;
}

// A file created new for writing, with DELETE access so that it can be renamed by its handle.
Result<Handle> create_new(const std::wstring& path, DWORD share_mode) {
    // A missing name is fine: there is nothing to remove first.
    if (const Status removed = remove_entry(path); !removed && removed.error().code != ERROR_FILE_NOT_FOUND) {
        return std::unexpected(removed.error());
    }
    Handle handle(::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, share_mode, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle) return last_error();
    return handle;
}

// The handle's object name as a verbatim path. Wine answers a final path longer than MAX_PATH
// with ERROR_MORE_DATA whatever the buffer, while its object names are drive paths ("\??\C:\…").
Result<std::string> object_path(HANDLE handle) {
    std::vector<std::byte> buffer(sizeof(OBJECT_NAME_INFORMATION) + first_name_room * sizeof(wchar_t));
    for (;;) {
        ULONG needed = 0;
        const NTSTATUS status = ::NtQueryObject(handle, ObjectNameInformation, buffer.data(),
                                                static_cast<ULONG>(buffer.size()), &needed);
        if (status >= 0) break;
        // The size asked for is taken once; an answer that does not fit it is no answer.
        if (needed <= buffer.size() || needed > sizeof(OBJECT_NAME_INFORMATION) + longest_path * sizeof(wchar_t)) {
            return fail(::RtlNtStatusToDosError(status));
        }
        buffer.resize(needed);
    }
    const auto& name = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(buffer.data())->Name;
    const std::wstring_view text(name.Buffer, name.Length / sizeof(wchar_t));
    if (!text.starts_with(L"\\??\\")) return fail(ERROR_MORE_DATA);
    return std::string(windows_paths::verbatim_prefix) + win32_backend::narrow_exact(text.substr(4));
}

// The handle's final path, links resolved. Too small a buffer is answered with the size needed,
// which is given once; where the system asks for more whatever the size, the object name says it.
Result<std::string> final_path_of(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                         FILE_NAME_NORMALIZED);
        if (length == 0) {
            if (::GetLastError() == ERROR_MORE_DATA) return object_path(handle);
            return last_error();
        }
        if (length < path.size()) {
            path.resize(length);
            return win32_backend::narrow_exact(path);
        }
        if (length > longest_path + 1) return fail(ERROR_FILENAME_EXCED_RANGE);
        path.resize(length);
    }
    // The path grew between the two calls.
    return fail(ERROR_FILENAME_EXCED_RANGE);
}

// WriteFile counts in a DWORD, so a larger span goes in parts of this size.
constexpr std::size_t most_per_write = std::size_t{1} << 30;

}  // namespace

class WritableFile::Impl {
public:
    explicit Impl(Handle handle) : handle_(std::move(handle)) {}

    Status write(std::span<const std::byte> data) {
        if (!handle_) return fail(ERROR_INVALID_HANDLE);
        while (!data.empty()) {
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), most_per_write));
            DWORD written = 0;
            if (!::WriteFile(handle_.get(), data.data(), chunk, &written, nullptr)) return last_error();
            data = data.subspan(written);
        }
        return {};
    }

    Status close() {
        if (!handle_) return {};
        if (!::CloseHandle(handle_.release())) return last_error();
        return {};
    }

    Status rename_to(std::string_view to) {
        if (!handle_) return fail(ERROR_INVALID_HANDLE);
        const std::wstring target = wide(to);
        if (rename_by_handle(handle_.get(), target, rename_ex, rename_replace_existing | rename_ignore_read_only)) return {};
        DWORD error = ::GetLastError();
        if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) {
            if (rename_by_handle(handle_.get(), target, FileRenameInfo, rename_replace_existing)) return {};
            error = ::GetLastError();
        }
        // Where the system has no override, a read-only file at the name loses its attribute first,
        // on a handle of its own that is closed before the rename.
        if (error != ERROR_ACCESS_DENIED || !read_only_taken_off(target)) return fail(error);
        if (!rename_by_handle(handle_.get(), target, FileRenameInfo, rename_replace_existing)) return last_error();
        return {};
    }

private:
    Handle handle_;
};

WritableFile::WritableFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WritableFile::WritableFile(WritableFile&&) noexcept = default;
WritableFile& WritableFile::operator=(WritableFile&&) noexcept = default;
WritableFile::~WritableFile() = default;

Status WritableFile::write(std::span<const std::byte> data) {
    if (!impl_) return fail(ERROR_INVALID_HANDLE);
    return impl_->write(data);
}

Status WritableFile::close() { return impl_ ? impl_->close() : Status{}; }

Status WritableFile::rename_to(std::string_view to) {
    if (!impl_) return fail(ERROR_INVALID_HANDLE);
    return impl_->rename_to(to);
}

Result<FileAttributes> file_attributes(std::string_view path) {
    auto handle = open_for_query(wide(path));
    if (!handle) return std::unexpected(handle.error());
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle->get(), &info)) return last_error();
    FileAttributes attributes;
    attributes.directory = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    attributes.hidden = info.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN;
    if (!attributes.directory) attributes.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    return attributes;
}

Result<std::vector<std::string>> list_directory(std::string_view path) {
    WIN32_FIND_DATAW entry;
    const win32_backend::Search search(::FindFirstFileExW(child_of(wide(path), L"*").c_str(), FindExInfoBasic, &entry,
                                                          FindExSearchNameMatch, nullptr, 0));
    if (!search) return last_error();
    std::vector<std::string> names;
    do {
        const std::wstring_view name = entry.cFileName;
        if (name != L"." && name != L"..") names.push_back(win32_backend::narrow_exact(name));
    } while (::FindNextFileW(search.get(), &entry));
    const DWORD end = ::GetLastError();
    if (end != ERROR_NO_MORE_FILES) return fail(end);
    return names;
}

Status create_directories(std::string_view path) {
    const std::wstring folder = wide(path);
    if (::CreateDirectoryW(folder.c_str(), nullptr)) return {};
    DWORD error = ::GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) {
        // The parent by the same text rules as everywhere, from the exact text it was given.
        const auto parent = windows_paths::parent(path);
        if (!parent || parent->empty()) return fail(error);
        if (auto made = create_directories(*parent); !made) return made;
        if (::CreateDirectoryW(folder.c_str(), nullptr)) return {};
        error = ::GetLastError();
    }
    // Something already there is fine only when it is a folder.
    if (error == ERROR_ALREADY_EXISTS) {
        const DWORD attributes = ::GetFileAttributesW(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    }
    return fail(error);
}

Result<WritableFile> create_for_writing(std::string_view path, std::uint32_t share_mode) {
    auto handle = create_new(wide(path), share_mode);
    if (!handle) return std::unexpected(handle.error());
    return WritableFile(std::make_unique<WritableFile::Impl>(std::move(*handle)));
}

Status delete_file(std::string_view path) { return remove_entry(wide(path)); }

std::expected<void, TreeDeleteFailure> delete_tree(std::string_view path) {
    const std::string named(path);
    auto opened = open_last(wide(path), FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!opened) return std::unexpected(TreeDeleteFailure{named, opened.error()});
    Entry& entry = opened->second;
    // A link is removed itself, whatever it points to.
    if (!(entry.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        return std::unexpected(TreeDeleteFailure{named, OsError{ERROR_DIRECTORY}});
    }
    return remove_tree(std::move(entry), named);
}

Result<std::string> canonical_path(std::string_view path) {
    auto handle = open_for_query(wide(path));
    if (!handle) return std::unexpected(handle.error());
    return final_path_of(handle->get());
}

namespace {

// Bytes moved at a time in a copy: few enough calls that they cost little beside the disk's own time.
constexpr std::size_t copy_chunk = 64 * 1024;

Result<std::uint64_t> size_of(HANDLE file) {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file, &size)) return last_error();
    return static_cast<std::uint64_t>(size.QuadPart);
}

}  // namespace

Result<WritableFile> copy_to_new_file(std::string_view from, std::string_view to, std::uint32_t share_mode) {
    // Held without delete sharing, the source cannot be removed as the target's old entry.
    Handle source(::CreateFileW(wide(from).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source) return last_error();
    const auto source_size = size_of(source.get());
    if (!source_size) return std::unexpected(source_size.error());
    auto target = create_new(wide(to), share_mode);
    if (!target) return std::unexpected(target.error());
    const HANDLE copy = target->get();
    auto output = std::make_unique<WritableFile::Impl>(std::move(*target));
    std::vector<std::byte> buffer(copy_chunk);
    for (;;) {
        DWORD count = 0;
        if (!::ReadFile(source.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr)) return last_error();
        if (count == 0) break;
        if (const Status written = output->write(std::span(buffer).first(count)); !written) {
            return std::unexpected(written.error());
        }
    }
    const auto copied_size = size_of(copy);
    if (!copied_size) return std::unexpected(copied_size.error());
    if (*copied_size != *source_size) return fail(ERROR_HANDLE_EOF);
    return WritableFile(std::move(output));
}

Result<FolderLocation> folder_location(std::string_view path) {
    auto handle = open_for_query(wide(path));
    if (!handle) return std::unexpected(handle.error());
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle->get(), &info)) return last_error();
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return fail(ERROR_DIRECTORY);
    auto final_path = final_path_of(handle->get());
    if (!final_path) return std::unexpected(final_path.error());
    return FolderLocation{std::move(*final_path), win32_backend::identity_of(info)};
}

Status rename_to_new_name(std::string_view from, std::string_view to) {
    // Without MOVEFILE_REPLACE_EXISTING an existing target fails the call; without
    // MOVEFILE_COPY_ALLOWED the entry is never copied and deleted instead.
    if (!::MoveFileExW(wide(from).c_str(), wide(to).c_str(), 0)) return last_error();
    return {};
}

}  // namespace molvex::platform
