// Stand-in machine: the running program's file, held by a descriptor of the host's own link to
// the image, which leads to the file itself wherever it has moved.
#include "platform/running_image.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/standin/internal.h"
#include "platform/standin/machine.h"

namespace molvex::platform {

using standin::fail_errno;
using standin::HostFile;

class RunningImage::Impl {
public:
    explicit Impl(HostFile file) : file_(std::move(file)) {}

    Status rename_to_new_name(std::string_view to) {
        auto target = standin::host_path(to);
        if (!target) return fail(target.error().code);
        // The host renames by name only: the file's name now, checked to be the file still.
        char name[PATH_MAX];
        const auto length = ::readlink(("/proc/self/fd/" + std::to_string(file_.get())).c_str(), name, sizeof name - 1);
        if (length < 0) return fail_errno(errno);
        const std::string current(name, static_cast<std::size_t>(length));
        struct stat own {}, named {};
        if (::fstat(file_.get(), &own) != 0) return fail_errno(errno);
        if (::lstat(current.c_str(), &named) != 0 || named.st_dev != own.st_dev || named.st_ino != own.st_ino) {
            return fail(win32::ERROR_FILE_NOT_FOUND);
        }
        if (::renameat2(AT_FDCWD, current.c_str(), AT_FDCWD, target->c_str(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST) return fail(win32::ERROR_ALREADY_EXISTS);
            if (errno == ENOENT || errno == ENOTDIR) return fail(win32::ERROR_PATH_NOT_FOUND);
            if (errno == EXDEV) return fail(win32::ERROR_NOT_SAME_DEVICE);
            return fail_errno(errno);
        }
        return {};
    }

private:
    HostFile file_;
};

RunningImage::RunningImage(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RunningImage::RunningImage(RunningImage&&) noexcept = default;
RunningImage& RunningImage::operator=(RunningImage&&) noexcept = default;
RunningImage::~RunningImage() = default;

Result<RunningImage> RunningImage::open() {
    HostFile file(::open("/proc/self/exe", O_PATH | O_CLOEXEC));
    if (!file) return fail_errno(errno);
    return RunningImage(std::make_unique<Impl>(std::move(file)));
}

Status RunningImage::rename_to_new_name(std::string_view to) {
    if (!impl_) return fail(win32::ERROR_INVALID_HANDLE);
    return impl_->rename_to_new_name(to);
}

}  // namespace molvex::platform
