// Win32: files and folders through the wide-character file API.
#include "platform/files.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/win32/wide.h"

namespace molvex::platform {

using win32_backend::Handle;
using win32_backend::last_error;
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

// The folder that holds the path, or nothing for a root ("C:\", "\\server\share", "\\?\C:\").
std::optional<std::wstring> parent_of(std::wstring path) {
    while (!path.empty() && is_separator(path.back())) path.pop_back();
    const auto cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos) return std::nullopt;
    std::wstring parent = path.substr(0, cut);
    if (parent.empty() || parent.ends_with(L':') || parent == L"\\\\?" || parent == L"\\\\.") return std::nullopt;
    if (parent.starts_with(L"\\\\") && std::count_if(parent.begin() + 2, parent.end(), is_separator) < 1) {
        return std::nullopt;
    }
    return parent;
}

std::wstring child_of(const std::wstring& folder, const wchar_t* name) {
    std::wstring child = folder;
    if (!child.empty() && !is_separator(child.back())) child += L'\\';
    return child + name;
}

Status remove_folder_contents(const std::wstring& folder);

// Removes one entry of a folder being deleted. A link (reparse point) is removed as itself.
Status remove_entry(const std::wstring& path, DWORD attributes) {
    const bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
    if (folder && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        const Status contents = remove_folder_contents(path);
        if (!::RemoveDirectoryW(path.c_str())) return contents ? last_error() : contents;
        return contents;
    }
    if (!(folder ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str()))) return last_error();
    return {};
}

// Removes everything the folder holds; goes on past failures and reports the first.
Status remove_folder_contents(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    HANDLE search = ::FindFirstFileExW(child_of(folder, L"*").c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return last_error();
    Status first;
    do {
        const std::wstring_view name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        const Status removed = remove_entry(child_of(folder, entry.cFileName), entry.dwFileAttributes);
        if (!removed && first) first = removed;
    } while (::FindNextFileW(search, &entry));
    const DWORD end = ::GetLastError();
    ::FindClose(search);
    if (end != ERROR_NO_MORE_FILES && first) return fail(end);
    return first;
}

// Removes what the name holds as itself: a file, or a link or junction without following it.
// A real folder is refused, as opening one for writing is. A missing name is fine.
Status remove_existing_entry(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? Status{} : fail(error);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return fail(ERROR_ACCESS_DENIED);
    }
    const bool removed = attributes & FILE_ATTRIBUTE_DIRECTORY ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str());
    if (!removed) return last_error();
    return {};
}

// A file created new for writing, with DELETE access so that it can be renamed by its handle.
Result<Handle> create_new(const std::wstring& path, DWORD share_mode) {
    if (const Status removed = remove_existing_entry(path); !removed) return std::unexpected(removed.error());
    Handle handle(::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, share_mode, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle) return last_error();
    return handle;
}

}  // namespace

class WritableFile::Impl {
public:
    explicit Impl(Handle handle) : handle_(std::move(handle)) {}

    Status write(std::span<const std::byte> data) {
        if (!handle_) return fail(ERROR_INVALID_HANDLE);
        while (!data.empty()) {
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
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
        // FILE_RENAME_INFO ends in the name, NUL-terminated; the buffer is sized for it.
        std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + (target.size() + 1) * sizeof(wchar_t));
        auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        info->ReplaceIfExists = TRUE;
        info->RootDirectory = nullptr;
        info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
        std::copy(target.begin(), target.end(), info->FileName);
        info->FileName[target.size()] = L'\0';
        if (!::SetFileInformationByHandle(handle_.get(), FileRenameInfo, info, static_cast<DWORD>(buffer.size()))) {
            return last_error();
        }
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
    HANDLE search = ::FindFirstFileExW(child_of(wide(path), L"*").c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return last_error();
    std::vector<std::string> names;
    do {
        const std::wstring_view name = entry.cFileName;
        if (name != L"." && name != L"..") names.push_back(win32_backend::narrow_lossy(name));
    } while (::FindNextFileW(search, &entry));
    const DWORD end = ::GetLastError();
    ::FindClose(search);
    if (end != ERROR_NO_MORE_FILES) return fail(end);
    return names;
}

Status create_directories(std::string_view path) {
    const std::wstring folder = wide(path);
    if (::CreateDirectoryW(folder.c_str(), nullptr)) return {};
    DWORD error = ::GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) {
        const auto parent = parent_of(folder);
        if (!parent) return fail(error);
        if (auto made = create_directories(win32_backend::narrow_lossy(*parent)); !made) return made;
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

Status rename_replace(std::string_view from, std::string_view to) {
    if (!::MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return last_error();
    return {};
}

Status copy_file(std::string_view from, std::string_view to) {
    // Held without delete sharing, the source cannot be removed as the target's old entry.
    Handle source(::CreateFileW(wide(from).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source) return last_error();
    auto target = create_new(wide(to), FILE_SHARE_READ);
    if (!target) return std::unexpected(target.error());
    WritableFile::Impl output(std::move(*target));
    std::vector<std::byte> buffer(1 << 16);
    for (;;) {
        DWORD count = 0;
        if (!::ReadFile(source.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr)) return last_error();
        if (count == 0) break;
        if (const Status written = output.write(std::span(buffer).first(count)); !written) return written;
    }
    return output.close();
}

Status delete_file(std::string_view path) {
    if (!::DeleteFileW(wide(path).c_str())) return last_error();
    return {};
}

Status delete_tree(std::string_view path) {
    const std::wstring folder = wide(path);
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
    // A link is removed itself, whatever it points to.
    if (!(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) return fail(ERROR_DIRECTORY);
    return remove_entry(folder, attributes);
}

Result<std::string> canonical_path(std::string_view path) {
    auto handle = open_for_query(wide(path));
    if (!handle) return std::unexpected(handle.error());
    std::wstring final_path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle->get(), final_path.data(),
                                                         static_cast<DWORD>(final_path.size()), FILE_NAME_NORMALIZED);
        if (length == 0) return last_error();
        // Too small a buffer is answered with the size needed, terminating NUL included.
        if (length < final_path.size()) {
            final_path.resize(length);
            return win32_backend::narrow_lossy(final_path);
        }
        final_path.resize(length);
    }
}

Status rename_to_new_name(std::string_view from, std::string_view to) {
    // Without MOVEFILE_REPLACE_EXISTING an existing target fails the call; without
    // MOVEFILE_COPY_ALLOWED the entry is never copied and deleted instead.
    if (!::MoveFileExW(wide(from).c_str(), wide(to).c_str(), 0)) return last_error();
    return {};
}

}  // namespace molvex::platform
