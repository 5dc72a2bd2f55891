// Win32: the running program's file, known by volume serial number and file index.
#include "platform/running_image.h"

#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/win32/wide.h"

namespace molvex::platform {

using win32_backend::Handle;
using win32_backend::last_error;
using win32_backend::wide;

namespace {

Result<FileIdentity> identity_of(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info)) return last_error();
    return win32_backend::identity_of(info);
}

}  // namespace

Result<RunningImage> RunningImage::identify() {
    auto path = current_exe_path();
    if (!path) return std::unexpected(path.error());
    // Attributes only: an open that shares everything and takes no part in others' sharing.
    const Handle image(::CreateFileW(wide(*path).c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                     nullptr));
    if (!image) return last_error();
    auto identity = identity_of(image.get());
    if (!identity) return std::unexpected(identity.error());
    return RunningImage(*identity);
}

Status RunningImage::move_to_new_name(std::string_view from, std::string_view to) const {
    // Without delete sharing nobody can move or delete the entry between the check and the
    // rename; the rename goes through this handle, which names the entry just checked.
    Handle entry(::CreateFileW(wide(from).c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                               nullptr));
    if (!entry) return last_error();
    const auto identity = identity_of(entry.get());
    if (!identity) return std::unexpected(identity.error());
    if (!(*identity == identity_)) return fail(ERROR_FILE_NOT_FOUND);

    // Without ReplaceIfExists: a name taken meanwhile fails the move.
    if (!win32_backend::rename_by_handle(entry.get(), wide(to), FileRenameInfo, 0)) return last_error();
    return {};
}

}  // namespace molvex::platform
