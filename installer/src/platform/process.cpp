// Portable: the Windows command line of a command.
#include "platform/process.h"

#include <string_view>

namespace molvex::platform {

namespace {

// Quotes one argument so that the usual Windows splitting (CommandLineToArgvW and the C
// runtime) reads it back unchanged.
void append_quoted(std::string& line, std::string_view arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) {
        line += arg;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count double only in front of a double quote.
        line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
}

}  // namespace

std::string command_line(const Command& command) {
    std::string line = "\"" + command.program + "\"";
    for (const auto& arg : command.args) {
        line += ' ';
        append_quoted(line, arg);
    }
    if (command.raw_tail) {
        line += ' ';
        line += *command.raw_tail;
    }
    return line;
}

}  // namespace molvex::platform
