// The stand-in Windows machine: a Windows machine kept in one host folder. Only the Linux build
// has this header; tests, the stand-in System32 tools and the GTK folder dialog use it.
//
// Layout under the root (env MOLVEX_MACHINE, read on every call; when unset or empty,
// $HOME/.local/share/molvex/machine):
//   drives/<letter>/        the drive <LETTER>:\ (a drive exists when its folder does); Z:\ is the host's /
//   unc/<server>/<share>/   the share \\server\share
//   registry/HKEY_LOCAL_MACHINE/…, registry/HKEY_CURRENT_USER/…   one folder per key (see README.md)
//   credentials/<target>    one file per stored credential
//   environment             NAME=VALUE lines: the machine's Windows environment
//
// Environment rule: a variable of the host process wins; otherwise the machine's environment
// file supplies it. A host variable set to the empty text counts as unset, also when the file
// has it (Windows keeps no empty variables), so a test unsets a variable with setenv(NAME, "").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/registry.h"

namespace molvex::platform::standin {

// The user whose profile the seeder creates: C:\Users\user.
inline constexpr std::string_view machine_user = "user";

// The machine's root folder on the host.
std::string machine_root();

// The host path that a Windows path names on this machine. A relative path is taken from the
// current folder. Components resolve as Windows finds them: an exact name first, else an
// entry that differs only in letter case, else as written; ".." stops at the drive's root.
// Fails with ERROR_PATH_NOT_FOUND for a missing drive, ERROR_BAD_NETPATH for a missing UNC
// share and ERROR_INVALID_NAME for malformed text.
Result<std::string> host_path(std::string_view windows_path);

// The Windows name of a host path: X:\… inside <root>/drives/x/, \\server\share\… inside
// <root>/unc/, Z:\… for anything else.
std::string windows_path(std::string_view host_path);

// Removes an empty folder, as cmd.exe's rmdir does; a folder that holds anything stays, and a
// file at the name fails with ERROR_DIRECTORY.
Status remove_empty_folder(std::string_view windows_path);

// Creates or completes a machine: drive C with Windows\System32 (the tools copied from
// tool_dir), ProgramData, Program Files, the user's profile, the registry roots, the credential
// store and the environment file. Running it again refreshes the tools and the environment
// file and keeps everything else.
Status seed_machine(std::string_view root, std::string_view tool_dir);

// The host file that stores the credential for a target name.
std::string credential_file(std::string_view target);

// The names of a key's values, in the order they were first written: what a look at the whole
// key in the registry editor shows.
Result<std::vector<std::string>> registry_value_names(RegistryRoot root, std::string_view subkey);

// Names compared as Windows compares file, key and variable names: without regard to case.
bool same_name(std::string_view a, std::string_view b);

// The arguments the usual Windows splitting (the C runtime's rules) reads from a command line,
// the program first.
std::vector<std::string> split_command_line(std::string_view line);

// A running host process whose executable lies inside this machine's drives.
struct MachineProcess {
    int pid = 0;
    std::string image_name;  // the executable's file name, as the file is named
    std::string host_exe;
};

std::vector<MachineProcess> machine_processes();

}  // namespace molvex::platform::standin
