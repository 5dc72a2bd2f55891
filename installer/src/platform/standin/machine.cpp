// Stand-in machine: where the machine lives and how Windows paths map to host paths and back.
#include "platform/standin/machine.h"

#include "platform/standin/host_folders.h"

#include <dirent.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/hex.h"
#include "platform/standin/internal.h"
#include "windows_paths/paths.h"

namespace molvex::platform::standin {

namespace {

using windows_paths::is_separator;
// ASCII-only tests and case maps that ignore the locale, so the bytes of multibyte UTF-8
// characters are never taken for letters or changed.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Characters Windows refuses in a file name.
bool is_valid_component(std::string_view name) {
    // Names arrive already split at separators, so only control bytes below 0x20 and the seven
    // reserved characters are refused; bytes 0x80 and above pass, which keeps UTF-8 names valid.
    return std::none_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
    });
}

// Empty parts are dropped, so repeated, leading and trailing separators vanish: "\\a\\\\b\\" gives
// {"a", "b"}.
std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Running to i == size flushes the last part when no separator follows it.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || is_separator(text[i])) {
            if (i > start) parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// The path below a prefix: "." skipped, ".." removing the previous name but never the root,
// trailing dots and blanks dropped from each name (except in verbatim paths), as Windows does.
Result<std::vector<std::string>> normalized_components(std::string_view rest, bool verbatim) {
    std::vector<std::string> names;
    for (std::string_view part : split(rest)) {
        // "." and ".." are tested before trimming, so ". " is not taken for "."; it trims to empty
        // and is dropped.
        if (part == ".") continue;
        if (part == "..") {
            if (!names.empty()) names.pop_back();
            continue;
        }
        // One bad name fails the whole path.
        if (!is_valid_component(part)) return fail(win32::ERROR_INVALID_NAME);
        if (!verbatim) {
            part = windows_paths::without_trailing_dots_and_blanks(part);
            // A name made only of dots and blanks, such as "..." or " ", names no entry and is
            // skipped.
            if (part.empty()) continue;
        }
        names.emplace_back(part);
    }
    return names;
}

std::string host_cwd() {
    // getcwd with a null buffer allocates the result, which is released with free; when the host
    // cannot report a folder, "/" is used.
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    return cwd ? std::string(cwd.get()) : std::string("/");
}

Result<std::string> drive_folder(char letter) {
    // Z: is always the host root and is never checked; any other letter is a lowercase folder, so
    // 'C' maps to <root>/drives/c.
    if (lower(letter) == 'z') return std::string("/");
    std::string folder = machine_root() + "/drives/" + lower(letter);
    if (!is_host_directory(folder)) return fail(win32::ERROR_PATH_NOT_FOUND);
    return folder;
}

Result<std::string> unc_folder(std::string_view server, std::string_view share) {
    // "." and ".." are refused because they would step outside the unc folder instead of naming a
    // server or share.
    if (server.empty() || share.empty() || !is_valid_component(server) || !is_valid_component(share) ||
        server == "." || server == ".." || share == "." || share == "..") {
        return fail(win32::ERROR_INVALID_NAME);
    }
    std::string folder = machine_root() + "/unc";
    for (const std::string_view name : {server, share}) {
        // Entries are compared by their raw host names; a missing server or share is
        // ERROR_BAD_NETPATH.
        const auto entry = find_entry_ignoring_case(folder, name);
        if (!entry) return fail(win32::ERROR_BAD_NETPATH);
        folder = join_host(folder, *entry);
    }
    // The share entry may be a file, so it must still prove to be a folder.
    if (!is_host_directory(folder)) return fail(win32::ERROR_BAD_NETPATH);
    return folder;
}

// Lexically cleaned absolute host path: no ".", no "..", no repeated or trailing "/".
std::string clean_host_path(std::string_view path) {
    // Example: "/a/./b//../c/" becomes "/a/c"; a ".." at the root stays at the root.
    std::string absolute = path.starts_with('/') ? std::string(path) : host_cwd() + "/" + std::string(path);
    std::vector<std::string_view> names;
    std::size_t start = 0;
    const std::string_view text(absolute);
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '/') continue;
        const auto part = text.substr(start, i - start);
        start = i + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!names.empty()) names.pop_back();
        } else {
            names.push_back(part);
        }
    }
    std::string clean;
    for (const auto name : names) {
        clean += '/';
        clean += name;
    }
    return clean.empty() ? "/" : clean;
}

std::string backslashed(std::string_view host_tail) {
    std::string text(host_tail);
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// A relative, drive-relative or root-relative path made full from the current folder, as Windows
// does; any other path as it stands.
std::string full_windows_path(std::string_view path) {
    // UNC and device paths start with two separators and are already full.
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) return std::string(path);
    if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') {
        if (path.size() > 2 && is_separator(path[2])) return std::string(path);
        // Drive-relative: from the current folder when it is on that drive, else from its root.
        const std::string cwd = windows_path(host_cwd());
        // With the current folder at "C:\\work", "c:x" becomes "C:\\work\\x" and "D:x" becomes
        // "D:\\x". A doubled separator produced from a root folder is collapsed later by split.
        const std::string start = lower(cwd[0]) == lower(path[0]) ? cwd : std::string{path[0], ':', '\\'};
        return path.size() == 2 ? start : start + "\\" + std::string(path.substr(2));
    }
    const std::string cwd = windows_path(host_cwd());
    // A root-relative "\\x" takes the current folder's drive: "C:" + "\\x".
    if (!path.empty() && is_separator(path[0])) return cwd.substr(0, 2) + std::string(path);
    return cwd + "\\" + std::string(path);
}

// Where a full Windows path starts on this machine: the host folder of its drive or share, the
// text after that, and whether its names keep their trailing dots and blanks.
struct PathStart {
    std::string folder;
    // Points into the string handed to path_start, so it is valid only while that string lives;
    // host_path keeps `full` alive until the names are normalized.
    std::string_view rest;
    bool verbatim = false;
};

Result<PathStart> path_start(std::string_view path) {
    const auto on_drive = [](std::string_view text, bool verbatim) -> Result<PathStart> {
        // A drive must be a letter and a colon, followed by the end or a separator; anything else,
        // such as a name after a device prefix, is ERROR_FILE_NOT_FOUND.
        if (text.size() < 2 || !is_letter(text[0]) || text[1] != ':' || (text.size() > 2 && !is_separator(text[2]))) {
            return fail(win32::ERROR_FILE_NOT_FOUND);
        }
        auto folder = drive_folder(text[0]);
        if (!folder) return fail(folder.error().code);
        return PathStart{std::move(*folder), text.substr(2), verbatim};
    };
    const windows_paths::Prefix prefix = windows_paths::prefix_of(path);
    const auto on_share = [&](bool verbatim) -> Result<PathStart> {
        auto folder = unc_folder(prefix.server, prefix.share);
        if (!folder) return fail(folder.error().code);
        return PathStart{std::move(*folder), path.substr(prefix.length), verbatim};
    };
    using Kind = windows_paths::Prefix::Kind;
    // A verbatim path keeps trailing dots and blanks in its names; apart from shares, the text
    // after the verbatim prefix must be a drive.
    if (windows_paths::is_verbatim(path)) {
        return prefix.kind == Kind::verbatim_unc ? on_share(true)
                                                 : on_drive(path.substr(windows_paths::verbatim_prefix.size()), true);
    }
    switch (prefix.kind) {
    case Kind::unc:
        return on_share(false);
    case Kind::device:
    case Kind::verbatim:
    case Kind::verbatim_drive:
    case Kind::verbatim_unc:
        // A device path: "\\.\", or "\\?\" written with a forward slash ("//?/"). Only drives name
        // files here; other devices do not exist on this machine.
        if (path.size() <= 4) return fail(win32::ERROR_INVALID_NAME);
        return on_drive(path.substr(4), false);
    case Kind::none:
    case Kind::drive:
        break;
    }
    // A path made full by full_windows_path starts here with a drive letter, and on_drive checks
    // it again.
    return on_drive(path, false);
}

// The host path of `names` below `folder`: each existing entry in the letter case it has on disk,
// the names past the deepest existing one as given.
std::string host_below(std::string folder, const std::vector<std::string>& names) {
    // Once a name is missing, its parent cannot hold the names that follow, so they are appended
    // without lookups.
    bool exists = true;
    for (const auto& name : names) {
        std::string exact = join_host(folder, name);
        if (exists) {
            struct stat info {};
            // The exact spelling is tried first, so it wins even when another case variant sorts
            // earlier; lstat also counts a dangling link as existing.
            if (::lstat(exact.c_str(), &info) == 0) {
                folder = std::move(exact);
                continue;
            }
            // Example: with "users/bob" on disk, {"Users", "Bob", "New"} gives
            // ".../users/bob/New".
            if (const auto entry = find_entry_ignoring_case(folder, name)) {
                folder = join_host(folder, *entry);
                continue;
            }
            exists = false;
        }
        folder = std::move(exact);
    }
    return folder;
}

// The Windows name of `path` when it lies under `root`'s drives or UNC shares.
std::optional<std::string> machine_windows_path(const std::string& path, const std::string& root) {
    const std::string drives = root + "/drives/";
    if (path.starts_with(drives)) {
        const std::string_view tail = std::string_view(path).substr(drives.size());
        // Only a single lowercase letter followed by the end or "/" names a drive:
        // "<root>/drives/c/a/b" becomes "C:\\a\\b" and "<root>/drives/c" becomes "C:\\".
        if (!tail.empty() && tail[0] >= 'a' && tail[0] <= 'z' && (tail.size() == 1 || tail[1] == '/')) {
            return std::string{upper(tail[0]), ':', '\\'} + backslashed(tail.substr(tail.size() == 1 ? 1 : 2));
        }
    }
    const std::string unc = root + "/unc/";
    if (path.starts_with(unc)) {
        const std::string_view tail = std::string_view(path).substr(unc.size());
        const auto slash = tail.find('/');
        // Both a server and a non-empty share are needed: "<root>/unc/srv/share" becomes
        // "\\\\srv\\share", while "<root>/unc/srv" matches nothing.
        if (slash != std::string_view::npos && slash > 0 && slash + 1 < tail.size()) {
            return "\\\\" + backslashed(tail);
        }
    }
    return std::nullopt;
}

}  // namespace

std::string machine_root() {
    // A non-empty MOLVEX_MACHINE wins; otherwise HOME, then the password entry, then "/" serve as
    // the base, so HOME=/home/u gives "/home/u/.local/share/molvex/machine".
    if (const char* root = std::getenv("MOLVEX_MACHINE"); root && *root) return root;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* user = ::getpwuid(::getuid());
        home = user ? user->pw_dir : "/";
    }
    return std::string(home) + "/.local/share/molvex/machine";
}

std::string join_host(std::string_view folder, std::string_view name) {
    std::string path(folder);
    // No slash is doubled when the folder already ends in one, so "/" and "tmp" give "/tmp" for
    // the Z: drive.
    if (!path.ends_with('/')) path += '/';
    path += name;
    return path;
}

Result<std::string> host_path(std::string_view path) {
    // An empty path is refused here, before full_windows_path could turn it into the current
    // folder.
    if (path.empty()) return fail(win32::ERROR_PATH_NOT_FOUND);
    const std::string full = full_windows_path(path);
    auto start = path_start(full);
    if (!start) return fail(start.error().code);
    auto names = normalized_components(start->rest, start->verbatim);
    if (!names) return fail(names.error().code);
    // Example: "C:\\Users\\.\\me" gives <root>/drives/c/Users/me, spelled in the case that each
    // existing entry has on disk.
    return host_below(std::move(start->folder), *names);
}

Status remove_empty_folder(std::string_view path) {
    const auto host = host_path(path);
    if (!host) return fail(host.error().code);
    // A path that names a file rather than a folder gives ERROR_DIRECTORY; any other errno goes
    // through win32_code.
    if (::rmdir(host->c_str()) != 0) return fail(errno == ENOTDIR ? win32::ERROR_DIRECTORY : win32_code(errno));
    return {};
}

std::string windows_path(std::string_view host) {
    // Both paths are cleaned lexically so their prefixes compare; links are not resolved at this
    // step.
    const std::string path = clean_host_path(host);
    const std::string root = clean_host_path(machine_root());
    if (auto name = machine_windows_path(path, root)) return *name;
    // getcwd and /proc/self/exe report paths with links resolved, so a root reached through a link
    // is tried again in its resolved form, but only when that form differs.
    if (char real[PATH_MAX]; ::realpath(root.c_str(), real) && root != real) {
        if (auto name = machine_windows_path(path, real)) return *name;
    }
    // Anything outside the drives and shares appears on Z:, so "/tmp/x" becomes "Z:\\tmp\\x".
    return "Z:" + backslashed(path);
}

std::string credential_file(std::string_view target) {
    // The target is encoded, so a target containing "/" is still a single file under credentials.
    return machine_root() + "/credentials/" + to_host_name(target);
}

std::string to_host_name(std::string_view name) {
    std::string host;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // Example: "%a/b" becomes "%25a%2Fb" and ".env" becomes "%2Eenv"; dots after the first
        // character stay as they are.
        if (c == '%' || c == '/' || (c == '.' && i == 0)) {
            host += '%';
            append_hex_byte(host, c, HexCase::upper);
        } else {
            host += static_cast<char>(c);
        }
    }
    return host;
}

std::string from_host_name(std::string_view host) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string name;
    for (std::size_t i = 0; i < host.size(); ++i) {
        // Lowercase hex digits are accepted as well, and a "%" without two hex digits after it is
        // kept literally: "%2Eenv" gives ".env", while "%zz" stays unchanged.
        if (host[i] == '%' && i + 2 < host.size() && digit(host[i + 1]) >= 0 && digit(host[i + 2]) >= 0) {
            name += static_cast<char>(digit(host[i + 1]) * 16 + digit(host[i + 2]));
            i += 2;
        } else {
            name += host[i];
        }
    }
    return name;
}

// An unreadable folder yields nothing. With `encoded`, entries are decoded before they are
// compared, but the name returned is the host form.
std::optional<std::string> find_entry_ignoring_case(const std::string& folder, std::string_view name, bool encoded) {
    HostDir dir(::opendir(folder.c_str()));
    if (!dir) return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view entry_name(entry->d_name);
        if (entry_name == "." || entry_name == "..") continue;
        const bool matches = encoded ? same_name(from_host_name(entry_name), name) : same_name(entry_name, name);
        // Taking the byte-wise smallest match makes the result independent of readdir order.
        if (matches && (!found || entry_name < *found)) found = std::string(entry_name);
    }
    return found;
}

std::optional<std::string> host_folder_to_show(std::string_view windows_folder) {
    auto host = host_path(windows_folder);
    // Every failure is reduced to nothing here, and the Win32 code is dropped.
    if (!host) return std::nullopt;
    return std::move(*host);
}

// A chosen folder outside the drives and shares comes back as a Z: path.
std::string windows_folder_chosen(std::string_view host_folder) { return windows_path(host_folder); }

}  // namespace molvex::platform::standin
