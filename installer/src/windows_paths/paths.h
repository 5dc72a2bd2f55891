// Windows path rules as pure functions on text. No dependencies, so that the platform layer and
// the system queries above it read a path by the same rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace molvex::windows_paths {

inline bool is_separator(char c) { return c == '\\' || c == '/'; }

// The verbatim prefix, which hands the rest of a path to the file system as written, and its form
// for a network path.
inline constexpr std::string_view verbatim_prefix = R"(\\?\)";
inline constexpr std::string_view verbatim_unc_prefix = R"(\\?\UNC\)";

// What a path starts with. The verbatim and device prefixes carry their own root. The verbatim
// kinds take either separator; is_verbatim tells the spelling that Windows passes through.
struct Prefix {
    enum class Kind {
        none,
        drive,           // C:
        unc,             // \\server\share
        verbatim_drive,  // \\?\C:
        verbatim_unc,    // \\?\UNC\server\share, "UNC" in any case
        verbatim,        // \\?\ and any other name
        device,          // \\.\ and a name
    };
    Kind kind = Kind::none;
    std::size_t length = 0;  // of the prefix's text, a root after it not included
    // The UNC server and share, empty for other kinds; they view the text given to prefix_of.
    std::string_view server;
    std::string_view share;
};

Prefix prefix_of(std::string_view path);

struct PathComponent {
    enum class Kind { prefix, root, current, parent, normal };
    Kind kind;
    std::string text;
    friend bool operator==(const PathComponent&, const PathComponent&) = default;
};

// Components by Windows rules: "\" and "/" separate, repeated separators count as one, a
// trailing separator is ignored, "." is skipped, ".." is its own component. A drive ("C:"),
// UNC server and share, or a verbatim/device prefix comes first as the prefix, a separator
// right after it as the root.
std::vector<PathComponent> components(std::string_view path);

// A prefix and a root: "C:\…", "\\server\share…", "\\?\…", "\\.\…".
bool is_absolute(std::string_view path);

// More than its prefix and root.
bool has_parent(std::string_view path);

// The form Windows resolves an absolute path to: "/" read as "\", repeated separators as one,
// "." dropped, ".." taking away the name before it (never the root), trailing dots and blanks
// dropped from every name, no trailing separator after a name, and a drive or UNC path behind
// "\\?\" or "\\.\" written plainly. Other texts are returned unchanged.
std::string full_form(std::string_view path);

// Whether Windows takes the path verbatim: it starts with "\\?\" in backslashes. Written with
// forward slashes the prefix makes a device path, whose names are resolved as usual.
bool is_verbatim(std::string_view path);

// The verbatim form of a full path: "\\server\share\…" as "\\?\UNC\server\share\…", any other
// text behind "\\?\".
std::string verbatim(std::string_view full_path);

// A name as Windows opens it: trailing dots and blanks dropped, so "Windows. " opens "Windows".
std::string_view without_trailing_dots_and_blanks(std::string_view name);

// A drive path ("C:\...") or a network path ("\\server\share..."), in any spelling that has
// such a full form.
bool is_drive_or_network_path(std::string_view path);

// The path without its last component; nothing for a root, a prefix or an empty path.
std::optional<std::string> parent(std::string_view path);

// The last component when it is a plain name.
std::optional<std::string> file_name(std::string_view path);

// Joins with a backslash, added only when dir is not empty and does not already end with one.
std::string join(std::string_view dir, std::string_view name);

// Equality by components: both separators alike, repeated separators and "." ignored, the
// drive letter in either case, every other component byte for byte.
bool same_path(std::string_view a, std::string_view b);

}  // namespace molvex::windows_paths
