// Stand-in machine: the running program's file, known by the device and inode that the host's own
// link to the image leads to.
#include "platform/running_image.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/standin/internal.h"
#include "platform/standin/machine.h"

namespace molvex::platform {

using standin::fail_errno;

Result<RunningImage> RunningImage::identify() {
    struct stat image {};
    if (::stat("/proc/self/exe", &image) != 0) return fail_errno(errno);
    return RunningImage({static_cast<std::uint64_t>(image.st_dev), static_cast<std::uint64_t>(image.st_ino)});
}

Status RunningImage::move_to_new_name(std::string_view from, std::string_view to) const {
    auto source = standin::host_path(from);
    if (!source) return fail(source.error().code);
    auto target = standin::host_path(to);
    if (!target) return fail(target.error().code);
    // The host renames by name only: the entry is checked, then renamed at once.
    struct stat named {};
    if (::lstat(source->c_str(), &named) != 0) return fail(standin::missing_code(*source));
    const FileIdentity found{static_cast<std::uint64_t>(named.st_dev), static_cast<std::uint64_t>(named.st_ino)};
    if (!(found == identity_)) return fail(win32::ERROR_FILE_NOT_FOUND);
    return standin::move_to_free_name(*source, *target);
}

}  // namespace molvex::platform
