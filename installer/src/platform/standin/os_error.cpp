// Stand-in machine: host errno values as the Win32 codes Windows gives for the same failures.
#include <sys/stat.h>

#include <cerrno>

#include "platform/standin/internal.h"

namespace molvex::platform::standin {

// Maps a host errno to the Win32 code for the same failure; any errno not listed becomes
// ERROR_GEN_FAILURE. ENOENT always gives ERROR_FILE_NOT_FOUND here, so callers that must tell a
// missing folder from a missing file use missing_code instead.
std::uint32_t win32_code(int error) {
    switch (error) {
        case ENOENT: return win32::ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return win32::ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR: return win32::ERROR_ACCESS_DENIED;
        case EBADF: return win32::ERROR_INVALID_HANDLE;
        case ENOMEM: return win32::ERROR_NOT_ENOUGH_MEMORY;
        case EMFILE:
        case ENFILE: return win32::ERROR_TOO_MANY_OPEN_FILES;
        case EXDEV: return win32::ERROR_NOT_SAME_DEVICE;
        case EROFS: return win32::ERROR_WRITE_PROTECT;
        case EBUSY:
        case ETXTBSY: return win32::ERROR_SHARING_VIOLATION;
        case EEXIST: return win32::ERROR_FILE_EXISTS;
        case EINVAL: return win32::ERROR_INVALID_PARAMETER;
        case ENOSPC:
        case EDQUOT: return win32::ERROR_DISK_FULL;
        case ENOTEMPTY: return win32::ERROR_DIR_NOT_EMPTY;
        case ENOEXEC: return win32::ERROR_BAD_EXE_FORMAT;
        case ENAMETOOLONG: return win32::ERROR_FILENAME_EXCED_RANGE;
        case EILSEQ: return win32::ERROR_NO_UNICODE_TRANSLATION;
        case ELOOP: return win32::ERROR_CANT_RESOLVE_FILENAME;
        default: return win32::ERROR_GEN_FAILURE;
    }
}

// Picks the code for a host path that does not exist: ERROR_FILE_NOT_FOUND when its parent is an
// existing directory, ERROR_PATH_NOT_FOUND otherwise. For "/a/b/c" it checks "/a/b".
std::uint32_t missing_code(const std::string& host) {
    const auto slash = host.find_last_of('/');
    // A path such as "/x" (slash at 0) or one with no slash at all is checked against "/".
    const std::string folder = slash == 0 || slash == std::string::npos ? "/" : host.substr(0, slash);
    struct stat info {};
    const bool folder_exists = ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    return folder_exists ? win32::ERROR_FILE_NOT_FOUND : win32::ERROR_PATH_NOT_FOUND;
}

}  // namespace molvex::platform::standin
