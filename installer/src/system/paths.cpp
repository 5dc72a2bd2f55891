/*
 * Splits Windows path text into components (prefix, root, names) and answers questions on them:
 * absoluteness, parent, file name, joining, comparison and a plain full form. parse_prefix
 * measures a drive, UNC, verbatim or device prefix. parse builds the components with the offset
 * where each ends, which lets parent cut the caller's own text instead of rebuilding it. Names
 * keep their letter case throughout. "." is dropped while ".." stays a component, so only
 * full_form resolves "..".
 */
#include "system/paths.h"

#include <cctype>

#include "system/unicode.h"

namespace molvex::system {
namespace {

using Kind = PathComponent::Kind;

// The end offset lets parent return a leading part of the original text, separators as written.
struct Parsed {
    PathComponent component;
    std::size_t end;  // offset just past the component's text
};

bool is_drive_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

std::size_t next_separator(std::string_view path, std::size_t from) {
    while (from < path.size() && !is_separator(path[from])) ++from;
    return from;
}

std::size_t skip_separators(std::string_view path, std::size_t from) {
    while (from < path.size() && is_separator(path[from])) ++from;
    return from;
}

// Length of the prefix ("C:", "\\server\share", "\\?\…", "\\.\…") and whether it carries
// its own root, as UNC, verbatim and device prefixes do.
struct Prefix {
    std::size_t length = 0;
    bool implicit_root = false;
};

// "\\server\share\dir" has its server end at 8 and its share end at 14, so the prefix is 14 long
// and implies a root. "\\?\C:\x" gives 6, "C:x" gives 2 with no root, and text without any prefix
// gives length 0.
Prefix parse_prefix(std::string_view path) {
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && is_separator(path[3])) {
            std::size_t start = 4;
            std::string_view rest = path.substr(start);
            if (path[2] == '?' && rest.size() >= 4 && rest.substr(0, 3) == "UNC" && is_separator(rest[3])) {
                std::size_t server_end = next_separator(path, start + 4);
                // min keeps the share search inside the text when the server name runs to the end,
                // as in "\\server".
                std::size_t share_end = next_separator(path, std::min(server_end + 1, path.size()));
                return {share_end, true};
            }
            if (path[2] == '?' && rest.size() >= 2 && is_drive_letter(rest[0]) && rest[1] == ':') {
                return {start + 2, true};
            }
            // Any other verbatim or device prefix reaches from the four-character marker to the
            // next separator.
            return {next_separator(path, start), true};
        }
        std::size_t server_end = next_separator(path, 2);
        std::size_t share_end = next_separator(path, std::min(server_end + 1, path.size()));
        return {share_end, true};
    }
    if (path.size() >= 2 && is_drive_letter(path[0]) && path[1] == ':') return {2, false};
    return {};
}

// Used by same_path: slashes become backslashes and a drive letter is raised, so "c:/" and "C:\"
// prefixes match; server and share names keep their case.
std::string normalized_prefix(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '/') c = '\\';
    }
    // A drive letter compares in either case.
    if (out.size() >= 2 && out[1] == ':') out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

std::vector<Parsed> parse(std::string_view path) {
    std::vector<Parsed> out;
    Prefix prefix = parse_prefix(path);
    std::size_t pos = prefix.length;
    // The root's end lies past the whole run of separators, so the parent of "C:\\a" is "C:\\",
    // both separators kept.
    if (prefix.length > 0) out.push_back({{Kind::prefix, std::string(path.substr(0, prefix.length))}, pos});
    if (pos < path.size() && is_separator(path[pos])) {
        pos = skip_separators(path, pos);
        out.push_back({{Kind::root, "\\"}, pos});
    } else if (prefix.implicit_root) {
        out.push_back({{Kind::root, "\\"}, pos});
    }
    while (pos < path.size()) {
        std::size_t end = next_separator(path, pos);
        std::string_view name = path.substr(pos, end - pos);
        // "a\..\b" parses into three names: a, "..", b.
        if (name == "..") {
            out.push_back({{Kind::parent, ".."}, end});
        } else if (name != ".") {
            out.push_back({{Kind::normal, std::string(name)}, end});
        }
        pos = skip_separators(path, end);
    }
    return out;
}

// A drive or UNC path behind a verbatim ("\\?\") or device ("\\.\") prefix, in plain form.
std::string without_local_prefix(std::string_view path) {
    // A verbatim or device drive path such as "\\.\C:\x" becomes "C:\x", and "\\?\UNC\srv\sh"
    // becomes "\\srv\sh". Anything else, such as a device name without a drive, comes back
    // unchanged.
    if (path.size() < 4 || !is_separator(path[0]) || !is_separator(path[1]) || (path[2] != '?' && path[2] != '.') ||
        !is_separator(path[3])) {
        return std::string(path);
    }
    const std::string_view rest = path.substr(4);
    if (rest.size() >= 2 && is_drive_letter(rest[0]) && rest[1] == ':') return std::string(rest);
    if (path[2] == '?' && rest.size() >= 4 && equal_ignoring_ascii_case(rest.substr(0, 3), "UNC") && is_separator(rest[3])) {
        return "\\\\" + std::string(rest.substr(4));
    }
    return std::string(path);
}

bool is_name(const PathComponent& c) { return c.kind == Kind::normal || c.kind == Kind::parent; }

}  // namespace

std::vector<PathComponent> components(std::string_view path) {
    std::vector<PathComponent> out;
    for (auto& parsed : parse(path)) out.push_back(std::move(parsed.component));
    return out;
}

// "C:\x" is absolute, while "C:x" (drive-relative) and "\x" (no prefix) are not.
bool is_absolute(std::string_view path) {
    Prefix prefix = parse_prefix(path);
    if (prefix.length == 0) return false;
    if (prefix.implicit_root) return true;
    return prefix.length < path.size() && is_separator(path[prefix.length]);
}

std::string full_form(std::string_view path) {
    const std::string text = without_local_prefix(path);
    // Relative and drive-relative text comes back exactly as given, verbatim prefix included.
    if (!is_drive_or_network_path(text)) return std::string(path);

    std::string out;
    std::size_t pos = 0;
    if (text[1] == ':') {
        out = text.substr(0, 2);
        pos = 2;
    } else {
        // Server and share, each once, whatever separators stand around them.
        pos = skip_separators(text, 0);
        // "\\srv\\sh\x" yields "\\srv\sh" here, and the loop below adds "\x".
        for (int part = 0; part < 2 && pos < text.size(); ++part) {
            const std::size_t end = next_separator(text, pos);
            out += "\\";
            if (part == 0) out += '\\';
            out.append(text, pos, end - pos);
            pos = skip_separators(text, end);
        }
    }
    std::vector<std::string> names;
    // "C:\a\..\b\Dir. \." traces as: a is pushed then popped by "..", b is kept, "Dir. " is cut to
    // Dir, and "." is skipped, giving "C:\b\Dir".
    while (pos < text.size()) {
        pos = skip_separators(text, pos);
        const std::size_t end = next_separator(text, pos);
        std::string name = text.substr(pos, end - pos);
        pos = end;
        if (name == "..") {
            // A ".." with nothing left to remove is dropped, so the result never climbs above the
            // drive or share.
            if (!names.empty()) names.pop_back();
            continue;
        }
        if (name == ".") continue;
        // Windows drops trailing dots and blanks from a name: "Windows. " opens "Windows".
        const auto kept = name.find_last_not_of(". ");
        name.erase(kept == std::string::npos ? 0 : kept + 1);
        // An empty name, as a trailing separator or a name of only dots and blanks leaves, adds
        // nothing.
        if (!name.empty()) names.push_back(std::move(name));
    }
    out += '\\';
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += '\\';
        out += names[i];
    }
    return out;
}

bool is_drive_or_network_path(std::string_view path) {
    const std::string text = without_local_prefix(path);
    if (text.size() >= 3 && is_drive_letter(text[0]) && text[1] == ':' && is_separator(text[2])) return true;
    // "\\srv\sh" qualifies. "\\srv\" and "\\\sh" do not, for lack of a share and of a server.
    if (text.size() < 3 || !is_separator(text[0]) || !is_separator(text[1]) || text[2] == '?' || text[2] == '.') {
        return false;
    }
    // A server name, a separator and a share name.
    const std::size_t server_end = next_separator(text, 2);
    return server_end > 2 && server_end + 1 < text.size() && !is_separator(text[server_end + 1]);
}

bool has_parent(std::string_view path) {
    for (const auto& c : components(path)) {
        if (is_name(c)) return true;
    }
    return false;
}

std::optional<std::string> parent(std::string_view path) {
    std::vector<Parsed> parsed = parse(path);
    // parent("C:\a\b") is "C:\a", parent("C:\a") is "C:\", parent("C:\") is nullopt, and
    // parent("a") is an empty string.
    if (parsed.empty() || !is_name(parsed.back().component)) return std::nullopt;
    if (parsed.size() == 1) return std::string();
    const Parsed& before = parsed[parsed.size() - 2];
    return std::string(path.substr(0, before.end));
}

std::optional<std::string> file_name(std::string_view path) {
    std::vector<PathComponent> parts = components(path);
    if (parts.empty() || parts.back().kind != Kind::normal) return std::nullopt;
    return parts.back().text;
}

std::string join(std::string_view dir, std::string_view name) {
    std::string out(dir);
    // join("C:", "x") gives "C:\x", join("C:\", "x") adds no second separator, and join("", "x")
    // gives "x".
    if (!out.empty() && !is_separator(out.back())) out += '\\';
    out += name;
    return out;
}

// "C:/a/" and "c:\a" compare the same, since trailing separators form no component. "a\..\b" and
// "b" differ, and names differ by letter case.
bool same_path(std::string_view a, std::string_view b) {
    std::vector<PathComponent> left = components(a);
    std::vector<PathComponent> right = components(b);
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (left[i].kind != right[i].kind) return false;
        if (left[i].kind == Kind::prefix) {
            if (normalized_prefix(left[i].text) != normalized_prefix(right[i].text)) return false;
        } else if (left[i].text != right[i].text) {
            return false;
        }
    }
    return true;
}

}  // namespace molvex::system
