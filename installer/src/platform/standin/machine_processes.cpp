// Stand-in machine: the host processes that run an executable of this machine.
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "platform/standin/internal.h"
#include "platform/standin/machine.h"

namespace molvex::platform::standin {

// Collects the /proc entries whose names are all decimal digits, which are the host's process ids,
// in the order readdir returns them; if /proc cannot be opened the list is empty.
std::vector<std::string> host_process_ids() {
    std::vector<std::string> ids;
    HostDir proc(::opendir("/proc"));
    if (!proc) return ids;
    while (const dirent* entry = ::readdir(proc.get())) {
        const std::string_view name(entry->d_name);
        if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            ids.emplace_back(name);
        }
    }
    return ids;
}

// Resolves the drives folder to its canonical path, because /proc/<pid>/exe links are canonical
// and compare with it only in that form. With no drives folder the result is empty; otherwise it
// is sorted by pid.
std::vector<MachineProcess> machine_processes() {
    std::vector<MachineProcess> processes;
    char drives[PATH_MAX];
    if (!::realpath((machine_root() + "/drives").c_str(), drives)) return processes;
    const std::string prefix = std::string(drives) + "/";

    for (const std::string& name : host_process_ids()) {
        char exe[PATH_MAX];
        // readlink writes no terminating NUL, so the text is built from the returned length.
        const auto length = ::readlink(("/proc/" + name + "/exe").c_str(), exe, sizeof exe);
        if (length <= 0) continue;  // ended, a kernel thread, or a zombie
        std::string host(exe, static_cast<std::size_t>(length));
        // The exe link of a program whose file was removed carries the 10-character suffix "
        // (deleted)"; stripping it lets such a process still match the drives prefix.
        if (host.ends_with(" (deleted)")) host.resize(host.size() - 10);
        if (!host.starts_with(prefix)) continue;
        // image_name is the text after the last slash, so "/…/drives/c/Tools/App.exe" gives
        // "App.exe".
        processes.push_back({std::stoi(name), host.substr(host.find_last_of('/') + 1), host});
    }
    std::sort(processes.begin(), processes.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return processes;
}

}  // namespace molvex::platform::standin
