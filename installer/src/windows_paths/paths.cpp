/*
 * Splits Windows path text into components and answers path questions. prefix_of classifies the
 * leading prefix into a kind (drive, UNC, verbatim drive, verbatim UNC, other verbatim, device)
 * with its length and, for UNC forms, server and share. parse turns the rest into root and name
 * components with end offsets, and parent uses those offsets to cut the original text. full_form
 * resolves dots to a plain drive or UNC form. verbatim adds the matching verbatim prefix.
 * same_path compares components, folding letter case only in prefixes.
 */
#include "windows_paths/paths.h"

#include <algorithm>
#include <cctype>

namespace molvex::windows_paths {
namespace {

using Kind = PathComponent::Kind;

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

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The marker matches in any letter case and needs a separator after its three letters.
bool is_unc_marker(std::string_view text) {
    return text.size() >= 4 && upper(text[0]) == 'U' && upper(text[1]) == 'N' && upper(text[2]) == 'C' &&
           is_separator(text[3]);
}

// Server and share from `from` on, and where the share ends.
Prefix unc_prefix(std::string_view path, std::size_t from, Prefix::Kind kind) {
    // The returned server and share are views into path, valid only while the caller's text lives.
    // "\\srv" gives an empty share ending at the text's end.
    const std::size_t server_end = next_separator(path, from);
    const std::size_t share_start = std::min(server_end + 1, path.size());
    const std::size_t share_end = next_separator(path, share_start);
    return {kind, share_end, path.substr(from, server_end - from), path.substr(share_start, share_end - share_start)};
}

bool implicit_root(const Prefix& prefix) {
    // UNC, verbatim and device prefixes imply a root; a bare drive prefix does not, so "C:x" is
    // relative.
    return prefix.kind != Prefix::Kind::none && prefix.kind != Prefix::Kind::drive;
}

// A drive letter and the verbatim "UNC" compare in either case.
std::string normalized_prefix(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '/') c = '\\';
    }
    const Prefix prefix = prefix_of(out);
    if (prefix.kind == Prefix::Kind::drive) out[0] = upper(out[0]);
    if (prefix.kind == Prefix::Kind::verbatim_drive) out[4] = upper(out[4]);
    if (prefix.kind == Prefix::Kind::verbatim_unc) std::transform(out.begin() + 4, out.begin() + 7, out.begin() + 4, upper);
    return out;
}

std::vector<Parsed> parse(std::string_view path) {
    std::vector<Parsed> out;
    const Prefix prefix = prefix_of(path);
    std::size_t pos = prefix.length;
    if (prefix.length > 0) out.push_back({{Kind::prefix, std::string(path.substr(0, prefix.length))}, pos});
    if (pos < path.size() && is_separator(path[pos])) {
        pos = skip_separators(path, pos);
        // The root's end lies past the whole run of separators, so the parent of "C:\\a" keeps
        // both.
        out.push_back({{Kind::root, "\\"}, pos});
    } else if (implicit_root(prefix)) {
        out.push_back({{Kind::root, "\\"}, pos});
    }
    while (pos < path.size()) {
        std::size_t end = next_separator(path, pos);
        std::string_view name = path.substr(pos, end - pos);
        // ".." stays a component, so "a\..\b" parses into three names.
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
    const Prefix prefix = prefix_of(path);
    // "\\?\UNC\srv\sh\x" becomes "\\srv\sh\x". A verbatim or device prefix before a drive drops
    // its first four characters, so "\\.\C:\x" becomes "C:\x". Other text comes back unchanged.
    if (prefix.kind == Prefix::Kind::verbatim_unc) return "\\\\" + std::string(path.substr(verbatim_unc_prefix.size()));
    const bool local = prefix.kind == Prefix::Kind::verbatim_drive || prefix.kind == Prefix::Kind::device;
    if (local && path.size() >= 6 && is_drive_letter(path[4]) && path[5] == ':') return std::string(path.substr(4));
    return std::string(path);
}

bool is_name(const PathComponent& c) { return c.kind == Kind::normal || c.kind == Kind::parent; }

}  // namespace

Prefix prefix_of(std::string_view path) {
    using K = Prefix::Kind;
    // "\\server\share" is unc, "\\?\UNC\s\h" verbatim_unc, "\\?\C:" verbatim_drive, "C:" drive.
    // Any other verbatim or device form runs to the separator after its marker, so "\\.\pipe\x" is
    // a device prefix of length 8.
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && is_separator(path[3])) {
            const std::string_view rest = path.substr(4);
            if (path[2] == '?' && is_unc_marker(rest)) return unc_prefix(path, verbatim_unc_prefix.size(), K::verbatim_unc);
            if (path[2] == '?' && rest.size() >= 2 && is_drive_letter(rest[0]) && rest[1] == ':') {
                // Six characters cover the four-character marker, the drive letter and its colon.
                return {K::verbatim_drive, 6, {}, {}};
            }
            return {path[2] == '?' ? K::verbatim : K::device, next_separator(path, 4), {}, {}};
        }
        return unc_prefix(path, 2, K::unc);
    }
    if (path.size() >= 2 && is_drive_letter(path[0]) && path[1] == ':') return {K::drive, 2, {}, {}};
    return {};
}

std::vector<PathComponent> components(std::string_view path) {
    std::vector<PathComponent> out;
    for (auto& parsed : parse(path)) out.push_back(std::move(parsed.component));
    return out;
}

bool is_absolute(std::string_view path) {
    const Prefix prefix = prefix_of(path);
    if (prefix.kind == Prefix::Kind::none) return false;
    if (implicit_root(prefix)) return true;
    // With a drive prefix, only a following separator makes the path absolute: "C:\x" yes, "C:x"
    // no.
    return prefix.length < path.size() && is_separator(path[prefix.length]);
}

std::string full_form(std::string_view path) {
    const std::string text = without_local_prefix(path);
    // Relative and drive-relative text comes back exactly as given.
    if (!is_drive_or_network_path(text)) return std::string(path);

    std::string out;
    std::size_t pos = 0;
    if (text[1] == ':') {
        out = text.substr(0, 2);
        pos = 2;
    } else {
        // Server and share, each once, whatever separators stand around them.
        pos = skip_separators(text, 0);
        // "\\srv\\sh" yields "\\srv\sh", each name once.
        for (int part = 0; part < 2 && pos < text.size(); ++part) {
            const std::size_t end = next_separator(text, pos);
            out += "\\";
            if (part == 0) out += '\\';
            out.append(text, pos, end - pos);
            pos = skip_separators(text, end);
        }
    }
    std::vector<std::string> names;
    while (pos < text.size()) {
        pos = skip_separators(text, pos);
        const std::size_t end = next_separator(text, pos);
        std::string name = text.substr(pos, end - pos);
        pos = end;
        // A ".." with nothing left to remove is dropped, so the result never climbs above the
        // drive or share. "C:\a\..\b." gives "C:\b".
        if (name == "..") {
            if (!names.empty()) names.pop_back();
            continue;
        }
        if (name == ".") continue;
        // The view points into name, and emplace_back copies it before name goes out of scope; a
        // name left empty adds nothing.
        const std::string_view opened = without_trailing_dots_and_blanks(name);
        if (!opened.empty()) names.emplace_back(opened);
    }
    out += '\\';
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += '\\';
        out += names[i];
    }
    return out;
}

bool is_verbatim(std::string_view path) { return path.starts_with(verbatim_prefix); }

std::string verbatim(std::string_view full_path) {
    // "\\srv\sh\x" keeps "srv\sh\x" behind the verbatim UNC prefix. Any other text is prefixed
    // whole, so it has to be a full path already.
    if (prefix_of(full_path).kind == Prefix::Kind::unc) {
        return std::string(verbatim_unc_prefix) + std::string(full_path.substr(2));
    }
    return std::string(verbatim_prefix) + std::string(full_path);
}

std::string_view without_trailing_dots_and_blanks(std::string_view name) {
    // "a. ." gives "a" and "..." gives an empty view; the result points into name.
    const auto kept = name.find_last_not_of(". ");
    return name.substr(0, kept == std::string_view::npos ? 0 : kept + 1);
}

bool is_drive_or_network_path(std::string_view path) {
    const std::string text = without_local_prefix(path);
    if (text.size() >= 3 && is_drive_letter(text[0]) && text[1] == ':' && is_separator(text[2])) return true;
    // After a verbatim or device prefix is removed, "\\srv\sh" qualifies, while "\\srv\" and
    // "\\\sh" do not.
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
    // parent("C:\a\b") is "C:\a", parent("C:\") is nullopt, and parent("a") is an empty string.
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
    // A separator is added only between a non-empty dir and the name, so join("", "x") gives "x".
    if (!out.empty() && !is_separator(out.back())) out += '\\';
    out += name;
    return out;
}

bool same_path(std::string_view a, std::string_view b) {
    std::vector<PathComponent> left = components(a);
    std::vector<PathComponent> right = components(b);
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (left[i].kind != right[i].kind) return false;
        if (left[i].kind == Kind::prefix) {
            // "C:/a/" and "c:\a" compare the same; names other than the prefix differ by letter
            // case.
            if (normalized_prefix(left[i].text) != normalized_prefix(right[i].text)) return false;
        } else if (left[i].text != right[i].text) {
            return false;
        }
    }
    return true;
}

}  // namespace molvex::windows_paths
