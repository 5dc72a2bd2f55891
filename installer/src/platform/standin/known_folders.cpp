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

namespace {

// The host path of the image as the program starts, or the errno of a failed read.
struct StartPath {
    std::string host;
    int error = 0;
};

StartPath read_start_path() {
    char exe[PATH_MAX];
    const auto length = ::readlink("/proc/self/exe", exe, sizeof exe);
    if (length < 0) return {{}, errno};
    return {std::string(exe, static_cast<std::size_t>(length)), 0};
}

// Windows reports the path the program was started from even after its file has moved, while
// the host's link follows the file; so it is read once, before main.
const StartPath start_path = read_start_path();

}  // namespace

Result<std::string> current_exe_path() {
    if (start_path.error != 0) return standin::fail_errno(start_path.error);
    return standin::windows_path(start_path.host);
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
