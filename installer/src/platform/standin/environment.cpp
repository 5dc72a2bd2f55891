// Stand-in machine: environment variables, from the host process and the machine's environment file.
#include "platform/environment.h"

#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include "platform/standin/machine.h"
#include "platform/utf16.h"

extern char** environ;

namespace molvex::platform {

namespace {

// An exact-case match returns at once. Otherwise the first entry that matches ignoring case is
// kept. With both "Path" and "PATH" set, asking for "PATH" gives PATH's value even when Path comes
// first.
std::optional<std::string> host_variable(std::string_view name) {
    // An exact match first, as the host sets it; else any letter case, as Windows matches.
    std::optional<std::string> found;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        const auto entry_name = text.substr(0, equals);
        if (entry_name == name) return std::string(text.substr(equals + 1));
        if (!found && standin::same_name(entry_name, name)) found = std::string(text.substr(equals + 1));
    }
    return found;
}

// The machine's environment file is read line by line. Lines starting with '#', lines without '='
// and lines with an empty name are skipped, and the first name that matches ignoring case wins. A
// missing file gives nothing.
std::optional<std::string> machine_variable(std::string_view name) {
    std::ifstream file(standin::machine_root() + "/environment");
    for (std::string line; std::getline(file, line);) {
        const auto equals = line.find('=');
        if (line.starts_with('#') || equals == std::string::npos || equals == 0) continue;
        if (standin::same_name(std::string_view(line).substr(0, equals), name)) return line.substr(equals + 1);
    }
    return std::nullopt;
}

}  // namespace

EnvVar env_var(std::string_view name) {
    // A name that is empty or holds '=' cannot name a variable.
    if (name.empty() || name.find('=') != std::string_view::npos) return {};
    std::optional<std::string> value = host_variable(name);
    // A host variable set to the empty text hides the machine file's value instead of falling back
    // to it.
    if (value && value->empty()) return {};
    if (!value) value = machine_variable(name);
    if (!value || value->empty()) return {};
    std::string text = utf8_lossy(*value);
    // When the lossy conversion changed the text, the value held ill-formed bytes.
    const auto state = text == *value ? EnvVar::State::set : EnvVar::State::not_unicode;
    return {state, std::move(text)};
}

}  // namespace molvex::platform
