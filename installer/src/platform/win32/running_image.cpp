// Win32: the running program's file, opened by the path the system reports for it.
#include "platform/running_image.h"

#include <algorithm>
#include <vector>

#include "platform/known_folders.h"
#include "platform/win32/wide.h"

namespace molvex::platform {

using win32_backend::Handle;
using win32_backend::last_error;

class RunningImage::Impl {
public:
    explicit Impl(Handle handle) : handle_(std::move(handle)) {}

    Status rename_to_new_name(std::string_view to) {
        const std::wstring target = win32_backend::wide(to);
        // FILE_RENAME_INFO ends in the name, NUL-terminated; the buffer is sized for it.
        std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + (target.size() + 1) * sizeof(wchar_t));
        auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        info->ReplaceIfExists = FALSE;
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

RunningImage::RunningImage(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RunningImage::RunningImage(RunningImage&&) noexcept = default;
RunningImage& RunningImage::operator=(RunningImage&&) noexcept = default;
RunningImage::~RunningImage() = default;

Result<RunningImage> RunningImage::open() {
    auto path = current_exe_path();
    if (!path) return std::unexpected(path.error());
    // DELETE is the access a rename by handle needs; nothing is read or written.
    Handle handle(::CreateFileW(win32_backend::wide(*path).c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                nullptr));
    if (!handle) return last_error();
    return RunningImage(std::make_unique<Impl>(std::move(handle)));
}

Status RunningImage::rename_to_new_name(std::string_view to) {
    if (!impl_) return fail(ERROR_INVALID_HANDLE);
    return impl_->rename_to_new_name(to);
}

}  // namespace molvex::platform
