// Helpers shared by the stand-in backend's files; nothing outside standin/ includes this.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/scoped_handle.h"

namespace molvex::platform::standin {

// The Win32 code that Windows reports where the host reports this errno.
std::uint32_t win32_code(int error);
inline std::unexpected<OsError> fail_errno(int error) { return fail(win32_code(error)); }

// What Windows reports for a host path that does not exist: ERROR_FILE_NOT_FOUND when its
// folder exists, else ERROR_PATH_NOT_FOUND.
std::uint32_t missing_code(const std::string& host);

// Moves a host entry to a name that must be free, as a rename without replacing does on Windows:
// ERROR_ALREADY_EXISTS when the name is taken, ERROR_PATH_NOT_FOUND when a folder is missing.
Status move_to_free_name(const std::string& from, const std::string& to);

// The host file name that stores a Windows name: "%", "/" and a leading "." written as %XX,
// so that any name fits in one host file name and none collides with the machine's own files.
std::string to_host_name(std::string_view name);
std::string from_host_name(std::string_view host_name);

// The entry of a host folder whose name equals `name` without regard to case (the first in
// byte order when several do).
std::optional<std::string> find_entry_ignoring_case(const std::string& folder, std::string_view name,
                                                    bool encoded = false);

// The host handles the backend owns: a file descriptor and an open folder listing.
struct Descriptor {
    using Value = int;
    static Value none() { return -1; }
    static bool valid(Value fd) { return fd >= 0; }
    static void close(Value fd) { ::close(fd); }
};
struct Listing {
    using Value = DIR*;
    static Value none() { return nullptr; }
    static bool valid(Value dir) { return dir != nullptr; }
    static void close(Value dir) { ::closedir(dir); }
};
using HostFile = ScopedHandle<Descriptor>;
using HostDir = ScopedHandle<Listing>;

std::string join_host(std::string_view folder, std::string_view name);

// A folder on the host, links followed.
inline bool is_host_directory(const std::string& host) {
    struct stat info {};
    return ::stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The ids of the host's processes, as /proc names them.
std::vector<std::string> host_process_ids();

}  // namespace molvex::platform::standin
