// Stand-in machine: files and folders, with Windows' share modes and its refusal to replace
// or delete a running executable.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/standin/internal.h"
#include "platform/standin/machine.h"
#include "platform/utf16.h"
#include "windows_paths/paths.h"

namespace molvex::platform {

using standin::fail_errno;
using standin::host_path;
using standin::missing_code;
using standin::HostDir;
using standin::HostFile;

namespace {

struct FileId {
    dev_t device;
    ino_t inode;
    friend bool operator==(const FileId&, const FileId&) = default;
};

FileId id_of(const struct stat& info) { return {info.st_dev, info.st_ino}; }

// Files this process holds open for writing, with the share mode each opener granted. Every
// operation that checks the table holds the lock until it has acted.
struct OpenFile {
    FileId file;
    std::uint32_t share_mode;
    std::uint64_t handle;
};
std::mutex open_files_lock;
std::vector<OpenFile> open_files;
std::uint64_t next_handle = 1;

// Whether every opener of the file allows what `needed` names.
bool openers_allow(const FileId& file, std::uint32_t needed) {
    return std::all_of(open_files.begin(), open_files.end(), [&](const OpenFile& open) {
        return !(open.file == file) || (open.share_mode & needed) == needed;
    });
}

// Executables of running processes, which Windows keeps from being replaced or deleted.
std::vector<FileId> running_images() {
    std::vector<FileId> images;
    for (const std::string& id : standin::host_process_ids()) {
        struct stat info {};
        if (::stat(("/proc/" + id + "/exe").c_str(), &info) == 0) images.push_back(id_of(info));
    }
    return images;
}

// The code for a failed call on a path's name: a missing name or folder as Windows tells them
// apart, anything else as mapped.
std::unexpected<OsError> fail_on(const std::string& host, int error) {
    if (error == ENOENT || error == ENOTDIR) return fail(missing_code(host));
    return fail_errno(error);
}

Result<struct stat> lstat_of(const std::string& host) {
    struct stat info {};
    if (::lstat(host.c_str(), &info) != 0) return fail_on(host, errno);
    return info;
}

// Removal of a non-folder as DeleteFileW allows it.
Status check_removable(const struct stat& info, const std::vector<FileId>& images) {
    if (S_ISDIR(info.st_mode)) return fail(win32::ERROR_ACCESS_DENIED);
    if (!S_ISLNK(info.st_mode) && std::find(images.begin(), images.end(), id_of(info)) != images.end()) {
        return fail(win32::ERROR_ACCESS_DENIED);
    }
    if (!openers_allow(id_of(info), share::remove)) return fail(win32::ERROR_SHARING_VIOLATION);
    return {};
}

Status write_all(int fd, std::span<const std::byte> data) {
    while (!data.empty()) {
        const auto written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail_errno(errno);
        }
        data = data.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

// A host entry without its owner's write permission is read-only, as Windows layers on Unix
// hosts show it; a link has no attribute of its own.
bool is_read_only(const struct stat& info) { return !S_ISLNK(info.st_mode) && !(info.st_mode & S_IWUSR); }

std::string child_path(const std::string& folder, std::string_view name) {
    return folder + (folder.ends_with('\\') || folder.ends_with('/') ? "" : "\\") + utf8_lossy(name);
}

// A folder on the way down a tree delete: held open until its contents are gone.
struct Level {
    HostDir listing;                 // owns the folder's descriptor
    std::string name;                // its host name in the folder above
    std::string path;                // its Windows path
    std::vector<std::string> names;  // entries still to remove
    bool kept = false;               // an entry stayed, so the folder stays too
};

Result<Level> open_level(HostFile folder, std::string name, std::string path) {
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0) return fail_errno(errno);
    // Windows deletes a read-only folder's entries all the same; the host needs the permission.
    if (is_read_only(info) && ::fchmod(folder.get(), info.st_mode | S_IWUSR) != 0) return fail_errno(errno);
    Level level{HostDir(::fdopendir(folder.get())), std::move(name), std::move(path), {}};
    if (!level.listing) return fail_errno(errno);
    folder.release();
    while (const dirent* entry = ::readdir(level.listing.get())) {
        const std::string_view entry_name(entry->d_name);
        if (entry_name != "." && entry_name != "..") level.names.emplace_back(entry_name);
    }
    return level;
}

// Removes what the held folder holds, never following a link, read-only entries too. The walk
// keeps its own stack, so a tree of any depth needs no deeper call stack; it goes on past
// failures and reports the first.
std::expected<void, TreeDeleteFailure> clear_folder(HostFile held, const std::string& path,
                                                    const std::vector<FileId>& images) {
    std::optional<TreeDeleteFailure> first;
    const auto note = [&](const std::string& entry, OsError error) {
        if (!first) first = TreeDeleteFailure{entry, error};
    };
    std::vector<Level> levels;
    auto top = open_level(std::move(held), {}, path);
    if (!top) return std::unexpected(TreeDeleteFailure{path, top.error()});
    levels.push_back(std::move(*top));
    while (levels.size() > 1 || !levels.back().names.empty()) {
        if (levels.back().names.empty()) {
            const Level done = std::move(levels.back());
            levels.pop_back();
            Level& parent = levels.back();
            if (done.kept) {
                parent.kept = true;
            } else if (::unlinkat(::dirfd(parent.listing.get()), done.name.c_str(), AT_REMOVEDIR) != 0) {
                note(done.path, standin::fail_errno(errno).error());
                parent.kept = true;
            }
            continue;
        }
        Level& level = levels.back();
        const std::string name = std::move(level.names.back());
        level.names.pop_back();
        const std::string entry = child_path(level.path, name);
        const int folder = ::dirfd(level.listing.get());
        const auto keep = [&](OsError error) {
            note(entry, error);
            level.kept = true;
        };
        struct stat info {};
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            keep(standin::fail_errno(errno).error());
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            HostFile child(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!child) {
                keep(standin::fail_errno(errno).error());
                continue;
            }
            auto next = open_level(std::move(child), name, entry);
            if (!next) {
                keep(next.error());
                continue;
            }
            levels.push_back(std::move(*next));
            continue;
        }
        if (const Status removable = check_removable(info, images); !removable) {
            keep(removable.error());
            continue;
        }
        if (::unlinkat(folder, name.c_str(), 0) != 0) keep(standin::fail_errno(errno).error());
    }
    if (first) return std::unexpected(*first);
    return {};
}

// Removes an entry of that name as itself, a link never followed, then creates the file
// exclusively; the caller holds the lock. A folder of that name is refused, as Windows refuses
// to open one for writing.
Result<HostFile> create_new(const std::string& host) {
    struct stat info {};
    if (::lstat(host.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return fail(win32::ERROR_ACCESS_DENIED);
        if (const Status removable = check_removable(info, running_images()); !removable) {
            return std::unexpected(removable.error());
        }
        if (::unlink(host.c_str()) != 0) return fail_on(host, errno);
    }
    // Windows has no execute permission bit, so every file the machine creates can be started.
    HostFile fd(::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0777));
    if (!fd) return fail_on(host, errno);
    return fd;
}

}  // namespace

class WritableFile::Impl {
public:
    Impl(HostFile fd, std::uint64_t handle, std::string host) : fd_(std::move(fd)), handle_(handle), host_(std::move(host)) {}
    ~Impl() { static_cast<void>(close()); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    Status write(std::span<const std::byte> data) {
        if (!fd_) return fail(win32::ERROR_INVALID_HANDLE);
        return write_all(fd_.get(), data);
    }

    Status close() {
        if (!fd_) return {};
        {
            const std::lock_guard lock(open_files_lock);
            std::erase_if(open_files, [&](const OpenFile& open) { return open.handle == handle_; });
        }
        // Closed here rather than by the owner: a failed close is a failed write.
        const int result = ::close(fd_.release());
        if (result != 0 && errno != EINTR) return fail_errno(errno);
        return {};
    }

    Status rename_to(std::string_view to) {
        if (!fd_) return fail(win32::ERROR_INVALID_HANDLE);
        auto target = host_path(to);
        if (!target) return fail(target.error().code);
        const std::lock_guard lock(open_files_lock);
        struct stat own {}, named {};
        if (::fstat(fd_.get(), &own) != 0) return fail_errno(errno);
        // The host renames by name only: the name must still be this file. Within the machine
        // nobody can have moved it, since renaming it needs every opener's delete sharing.
        if (::lstat(host_.c_str(), &named) != 0 || !(id_of(named) == id_of(own))) return fail(win32::ERROR_ACCESS_DENIED);
        const bool others_allow = std::all_of(open_files.begin(), open_files.end(), [&](const OpenFile& open) {
            return open.handle == handle_ || !(open.file == id_of(own)) || (open.share_mode & share::remove);
        });
        if (!others_allow) return fail(win32::ERROR_SHARING_VIOLATION);
        struct stat target_info {};
        if (::lstat(target->c_str(), &target_info) == 0 && !(id_of(target_info) == id_of(own))) {
            if (const Status removable = check_removable(target_info, running_images()); !removable) return removable;
        }
        if (::rename(host_.c_str(), target->c_str()) != 0) return fail_on(*target, errno);
        host_ = std::move(*target);
        return {};
    }

private:
    HostFile fd_;
    std::uint64_t handle_;
    std::string host_;  // where the file is named now
};

WritableFile::WritableFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WritableFile::WritableFile(WritableFile&&) noexcept = default;
WritableFile& WritableFile::operator=(WritableFile&&) noexcept = default;
WritableFile::~WritableFile() = default;

Status WritableFile::write(std::span<const std::byte> data) {
    if (!impl_) return fail(win32::ERROR_INVALID_HANDLE);
    return impl_->write(data);
}

Status WritableFile::close() { return impl_ ? impl_->close() : Status{}; }

Status WritableFile::rename_to(std::string_view to) {
    if (!impl_) return fail(win32::ERROR_INVALID_HANDLE);
    return impl_->rename_to(to);
}

Result<FileAttributes> file_attributes(std::string_view path) {
    auto host = host_path(path);
    if (!host) return fail(host.error().code);
    struct stat info {};
    if (::stat(host->c_str(), &info) != 0) return fail_on(*host, errno);
    FileAttributes attributes;
    attributes.directory = S_ISDIR(info.st_mode);
    // Like other Windows layers on Unix hosts, a name that starts with a dot counts as hidden.
    attributes.hidden = host->substr(host->find_last_of('/') + 1).starts_with('.');
    attributes.size = attributes.directory ? 0 : static_cast<std::uint64_t>(info.st_size);
    return attributes;
}

Result<std::vector<std::string>> list_directory(std::string_view path) {
    auto host = host_path(path);
    if (!host) return fail(host.error().code);
    standin::HostDir dir(::opendir(host->c_str()));
    if (!dir) {
        if (errno == ENOTDIR) {
            struct stat info {};
            if (::stat(host->c_str(), &info) == 0) return fail(win32::ERROR_DIRECTORY);
        }
        // Windows looks for a name in the folder, so a missing folder is a missing path.
        return fail_on(standin::join_host(*host, "*"), errno);
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.push_back(utf8_lossy(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

Status create_directories(std::string_view path) {
    auto host = host_path(path);
    if (!host) return fail(host.error().code);
    // Walk down from the host root; every missing level is created, a file in the way fails
    // the way CreateDirectoryW fails on it.
    std::size_t end = 0;
    while (end != std::string::npos) {
        end = host->find('/', end + 1);
        const std::string level = host->substr(0, end);
        struct stat info {};
        if (::stat(level.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) return fail(win32::ERROR_ALREADY_EXISTS);
            continue;
        }
        if (::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) return fail_errno(errno);
    }
    return {};
}

Result<WritableFile> create_for_writing(std::string_view path, std::uint32_t share_mode) {
    auto host = host_path(path);
    if (!host) return fail(host.error().code);
    const std::lock_guard lock(open_files_lock);
    auto fd = create_new(*host);
    if (!fd) return std::unexpected(fd.error());
    struct stat info {};
    if (::fstat(fd->get(), &info) != 0) return fail_errno(errno);
    const std::uint64_t handle = next_handle++;
    open_files.push_back({id_of(info), share_mode, handle});
    return WritableFile(std::make_unique<WritableFile::Impl>(std::move(*fd), handle, std::move(*host)));
}

Status delete_file(std::string_view path) {
    auto host = host_path(path);
    if (!host) return fail(host.error().code);
    const std::lock_guard lock(open_files_lock);
    auto info = lstat_of(*host);
    if (!info) return fail(info.error().code);
    if (const Status removable = check_removable(*info, running_images()); !removable) return removable;
    if (::unlink(host->c_str()) != 0) return fail_on(*host, errno);
    return {};
}

std::expected<void, TreeDeleteFailure> delete_tree(std::string_view path) {
    const std::string named(path);
    const auto failed = [&](OsError error) { return std::unexpected(TreeDeleteFailure{named, error}); };
    auto host = host_path(path);
    if (!host) return failed(host.error());
    const std::lock_guard lock(open_files_lock);
    auto info = lstat_of(*host);
    if (!info) return failed(info.error());
    // A link to a folder is removed itself; nothing it points to is touched.
    if (S_ISLNK(info->st_mode)) {
        if (::unlink(host->c_str()) != 0) return failed(standin::fail_errno(errno).error());
        return {};
    }
    if (!S_ISDIR(info->st_mode)) return failed(OsError{win32::ERROR_DIRECTORY});
    HostFile folder(::open(host->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) return failed(standin::fail_errno(errno).error());
    if (auto cleared = clear_folder(std::move(folder), named, running_images()); !cleared) return cleared;
    if (::rmdir(host->c_str()) != 0) return failed(standin::fail_errno(errno).error());
    return {};
}

Result<std::string> canonical_path(std::string_view path) {
    auto host = host_path(path);
    if (!host) return fail(host.error().code);
    char real[PATH_MAX];
    if (!::realpath(host->c_str(), real)) return fail_on(*host, errno);
    return windows_paths::verbatim(standin::windows_path(real));
}

Result<WritableFile> copy_to_new_file(std::string_view from, std::string_view to, std::uint32_t share_mode) {
    auto source = host_path(from);
    if (!source) return fail(source.error().code);
    auto target = host_path(to);
    if (!target) return fail(target.error().code);
    const std::lock_guard lock(open_files_lock);

    const HostFile input(::open(source->c_str(), O_RDONLY | O_CLOEXEC));
    if (!input) return fail_on(*source, errno);
    struct stat source_info {};
    if (::fstat(input.get(), &source_info) != 0) return fail_errno(errno);
    if (S_ISDIR(source_info.st_mode)) return fail(win32::ERROR_ACCESS_DENIED);
    if (!openers_allow(id_of(source_info), share::read)) return fail(win32::ERROR_SHARING_VIOLATION);
    // Creating the copy new would first remove the source itself.
    struct stat target_info {};
    if (::lstat(target->c_str(), &target_info) == 0 && id_of(target_info) == id_of(source_info)) {
        return fail(win32::ERROR_SHARING_VIOLATION);
    }

    auto created = create_new(*target);
    if (!created) return std::unexpected(created.error());
    HostFile output = std::move(*created);
    std::vector<std::byte> buffer(1 << 16);
    while (true) {
        const auto count = ::read(input.get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return fail_errno(errno);
        }
        if (count == 0) break;
        if (const Status written = write_all(output.get(), std::span(buffer).first(static_cast<std::size_t>(count))); !written) {
            return std::unexpected(written.error());
        }
    }
    // Copies keep the source's permission bits, but not its read-only attribute: the copy is
    // written through the handle, as on Windows.
    if (::fchmod(output.get(), (source_info.st_mode & 07777) | S_IWUSR) != 0) return fail_errno(errno);
    struct stat copied {};
    if (::fstat(output.get(), &copied) != 0) return fail_errno(errno);
    if (copied.st_size != source_info.st_size) return fail(win32::ERROR_HANDLE_EOF);

    const std::uint64_t handle = next_handle++;
    open_files.push_back({id_of(copied), share_mode, handle});
    return WritableFile(std::make_unique<WritableFile::Impl>(std::move(output), handle, std::move(*target)));
}

Result<FolderLocation> folder_location(std::string_view path) {
    auto host = host_path(path);
    if (!host) return fail(host.error().code);
    const HostFile folder(::open(host->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        const int error = errno;
        struct stat info {};
        if (error == ENOTDIR && ::stat(host->c_str(), &info) == 0) return fail(win32::ERROR_DIRECTORY);
        return fail_on(*host, error);
    }
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0) return fail_errno(errno);
    // The host knows where an open folder is now, whatever name opened it.
    char real[PATH_MAX];
    const auto length = ::readlink(("/proc/self/fd/" + std::to_string(folder.get())).c_str(), real, sizeof real);
    if (length < 0) return fail_errno(errno);
    if (static_cast<std::size_t>(length) == sizeof real) return fail(win32::ERROR_FILENAME_EXCED_RANGE);
    FolderLocation location;
    location.final_path =
        windows_paths::verbatim(standin::windows_path(std::string_view(real, static_cast<std::size_t>(length))));
    location.identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return location;
}

Status rename_to_new_name(std::string_view from, std::string_view to) {
    auto source = host_path(from);
    if (!source) return fail(source.error().code);
    auto target = host_path(to);
    if (!target) return fail(target.error().code);
    const std::lock_guard lock(open_files_lock);
    auto source_info = lstat_of(*source);
    if (!source_info) return fail(source_info.error().code);
    // Moving a file needs every opener's delete sharing; a running image is not an opener.
    if (!openers_allow(id_of(*source_info), share::remove)) return fail(win32::ERROR_SHARING_VIOLATION);
    return standin::move_to_free_name(*source, *target);
}

}  // namespace molvex::platform

namespace molvex::platform::standin {

Status move_to_free_name(const std::string& from, const std::string& to) {
    // The host refuses an existing target in the same call, so nothing can appear there between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) return fail(win32::ERROR_ALREADY_EXISTS);
        return fail_on(to, errno);
    }
    return {};
}

}  // namespace molvex::platform::standin
