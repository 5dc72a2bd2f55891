// Stand-in machine: the program's own file and the user's desktop folder.
#include "platform/known_folders.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>

#include "platform/environment.h"
#include "platform/standin/internal.h"
#include "platform/standin/machine.h"
#include "windows_paths/paths.h"

namespace molvex::platform {

Result<std::string> current_exe_path() {
    char exe[PATH_MAX];
    const auto length = ::readlink("/proc/self/exe", exe, sizeof exe);
    if (length < 0) return standin::fail_errno(errno);
    return standin::windows_path(std::string_view(exe, static_cast<std::size_t>(length)));
}

std::optional<std::string> desktop_folder() {
    // The machine keeps each user's desktop in the profile, as Windows does by default; a
    // missing Desktop folder counts as one the system cannot find.
    const EnvVar profile = env_var("USERPROFILE");
    if (!profile.is_unicode()) return std::nullopt;
    std::string desktop = windows_paths::join(profile.value, "Desktop");
    const auto host = standin::host_path(desktop);
    if (!host || !standin::is_host_directory(*host)) return std::nullopt;
    return desktop;
}

}  // namespace molvex::platform
