// Stand-in machine: seeding a machine folder with a Windows-like drive C, registry and environment.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/standin/internal.h"
#include "platform/standin/machine.h"

namespace molvex::platform::standin {

namespace {

namespace fs = std::filesystem;

// Each of these names is copied from tool_dir into C:\Windows\System32 by seed_machine, in this
// order. A name missing from tool_dir stops the seed with file-not-found, and the tools copied
// before it stay in place.
constexpr std::string_view tools[] = {"tasklist.exe", "taskkill.exe", "cmdkey.exe", "cmd.exe"};

// Turns a std::filesystem error_code into a Status: an empty code is success, and any other code's
// value goes to fail_errno as an errno.
Status made(const std::error_code& error) {
    if (error) return fail_errno(error.value());
    return {};
}

// Copies beside the target and renames over it, so that a tool that is running is replaced too.
Status install_file(const fs::path& from, const fs::path& to) {
    // The temporary sits beside the target, for example cmd.exe.seed, so the rename stays within
    // one folder and replaces the entry in one step. A process still running the old file keeps
    // its own copy.
    const fs::path temporary = to.string() + ".seed";
    std::error_code error;
    fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, error);
    // ENOENT means the source is missing from tool_dir and is reported as file-not-found; any
    // other errno goes through win32_code.
    if (error) return fail(error.value() == ENOENT ? win32::ERROR_FILE_NOT_FOUND : win32_code(error.value()));
    // 0755 lets anyone execute the copy. If setting it fails, the rename is skipped and the error
    // from the permissions call is the one returned.
    fs::permissions(temporary, fs::perms(0755), error);
    if (!error) fs::rename(temporary, to, error);
    // After a failed permissions call or rename, the .seed copy is removed so it does not stay
    // behind.
    if (error) fs::remove(temporary);
    return made(error);
}

Status write_atomically(const fs::path& to, std::string_view text) {
    const fs::path temporary = to.string() + ".seed";
    {
        // The inner block closes the stream before the rename, so the file that is renamed holds
        // all of the text.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        // A failed flush that leaves errno at zero is reported as EIO, so a failure never comes
        // back as code zero.
        if (!file.flush()) return fail_errno(errno ? errno : EIO);
    }
    std::error_code error;
    fs::rename(temporary, to, error);
    return made(error);
}

}  // namespace

// Folders are made first because install_file needs System32 to exist, and the environment file is
// written last. The first failure stops the seed. Seeding again over the same root works, since
// existing folders are accepted and every file is replaced by a rename.
Status seed_machine(std::string_view root_text, std::string_view tool_dir) {
    const fs::path root(root_text);
    const std::string user(machine_user);
    const fs::path c = root / "drives" / "c";
    const fs::path profile = c / "Users" / user;
    for (const fs::path& folder : {
             c / "Windows" / "System32",
             c / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" / "Programs",
             c / "Program Files",
             c / "Program Files (x86)",
             profile / "Desktop",
             profile / "AppData" / "Local" / "Temp",
             profile / "AppData" / "Roaming",
             root / "registry" / "HKEY_LOCAL_MACHINE" / "SOFTWARE" / "Microsoft" / "Windows" / "CurrentVersion" / "Uninstall",
             root / "registry" / "HKEY_CURRENT_USER" / "Software",
             root / "credentials",
         }) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (const Status status = made(error); !status) return status;
    }
    for (const auto tool : tools) {
        if (const Status status = install_file(fs::path(tool_dir) / tool, c / "Windows" / "System32" / tool); !status) {
            return status;
        }
    }
    const std::string home = "C:\\Users\\" + user;
    // Each line is NAME=value ending in a newline. The literals before USERNAME join at compile
    // time, and std::string operator+ builds the rest.
    return write_atomically(root / "environment",
                            "OS=Windows_NT\n"
                            "SystemDrive=C:\n"
                            "SystemRoot=C:\\Windows\n"
                            "windir=C:\\Windows\n"
                            "ComSpec=C:\\Windows\\System32\\cmd.exe\n"
                            "ProgramData=C:\\ProgramData\n"
                            "ALLUSERSPROFILE=C:\\ProgramData\n"
                            "ProgramFiles=C:\\Program Files\n"
                            "ProgramW6432=C:\\Program Files\n"
                            "ProgramFiles(x86)=C:\\Program Files (x86)\n"
                            "USERNAME=" + user + "\n"
                            "USERPROFILE=" + home + "\n"
                            "APPDATA=" + home + "\\AppData\\Roaming\n"
                            "LOCALAPPDATA=" + home + "\\AppData\\Local\n"
                            "TEMP=" + home + "\\AppData\\Local\\Temp\n"
                            "TMP=" + home + "\\AppData\\Local\\Temp\n");
}

}  // namespace molvex::platform::standin
