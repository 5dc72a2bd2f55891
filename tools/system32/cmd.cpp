// Stand-in cmd.exe: "/d [/v:off] /c" and a line of commands joined by "&": "ping 127.0.0.1 -n N > nul",
// "del /f /q <file, folder or pattern>" and "rmdir <folder>", with paths taken through the machine
// and %NAME% expanded once from the environment.
//
// For tests, MOLVEX_STANDIN_PING_HOLD names a Windows path: ping then waits for as long as
// something is there, instead of its seconds, so that a test decides when the pause ends.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/environment.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/standin/machine.h"

namespace platform = molvex::platform;
using platform::standin::same_name;

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// The command text after "/c", as the raw command line holds it.
std::optional<std::string> command_text(std::string_view line) {
    std::size_t at = 0;
    if (line.starts_with('"')) {
        at = line.find('"', 1);
        at = at == std::string_view::npos ? line.size() : at + 1;
    } else {
        while (at < line.size() && !blank(line[at])) ++at;
    }
    while (true) {
        while (at < line.size() && blank(line[at])) ++at;
        if (at >= line.size() || line[at] != '/') return std::nullopt;
        std::size_t end = at;
        while (end < line.size() && !blank(line[end])) ++end;
        const auto option = line.substr(at, end - at);
        at = end;
        if (same_name(option, "/c")) {
            if (at < line.size()) ++at;
            return std::string(line.substr(at));
        }
        if (!same_name(option, "/d") && !same_name(option, "/q") && !same_name(option, "/v:off")) return std::nullopt;
    }
}

// %NAME% replaced by the variable's value; unknown names stay as written.
std::string expand(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text[at] == '%' ? text.find('%', at + 1) : std::string_view::npos;
        if (end == std::string_view::npos) {
            out += text[at++];
            continue;
        }
        const auto variable = platform::env_var(text.substr(at + 1, end - at - 1));
        if (variable.is_set()) {
            out += variable.value;
            at = end + 1;
        } else {
            out += text.substr(at, end - at);
            at = end;
        }
    }
    return out;
}

// Commands split at "&" outside double quotes.
std::vector<std::string> split_commands(std::string_view text) {
    std::vector<std::string> commands(1);
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') quoted = !quoted;
        if (c == '&' && !quoted) {
            commands.emplace_back();
        } else {
            commands.back() += c;
        }
    }
    return commands;
}

struct Words {
    std::vector<std::string> words;
    bool to_nul = false;
    bool other_redirection = false;
};

// Blank-separated words, double quotes grouping and removed; "> nul" and ">nul" noted.
Words split_words(std::string_view command) {
    Words result;
    std::string word;
    bool quoted = false, in_word = false, redirect = false;
    const auto finish = [&] {
        if (!in_word) return;
        if (redirect) {
            (same_name(word, "nul") ? result.to_nul : result.other_redirection) = true;
            redirect = false;
        } else {
            result.words.push_back(word);
        }
        word.clear();
        in_word = false;
    };
    for (const char c : command) {
        if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if (!quoted && blank(c)) {
            finish();
        } else if (!quoted && c == '>') {
            finish();
            redirect = true;
        } else {
            word += c;
            in_word = true;
        }
    }
    finish();
    if (redirect) result.other_redirection = true;
    return result;
}

void print_error(std::uint32_t code) {
    std::fprintf(stderr, "%s", platform::system_message(code).c_str());
}

int ping(const std::vector<std::string>& words) {
    if (const auto hold = platform::env_var("MOLVEX_STANDIN_PING_HOLD"); hold.is_set()) {
        while (platform::file_attributes(hold.value)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 0;
    }
    // N echo requests, one second apart.
    long count = 4;
    for (std::size_t i = 1; i + 1 < words.size(); ++i) {
        if (words[i] == "-n") count = std::strtol(words[i + 1].c_str(), nullptr, 10);
    }
    if (count > 1) std::this_thread::sleep_for(std::chrono::seconds(count - 1));
    return 0;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the name fits the pattern: "*" any run of characters, "?" any one, letter case ignored.
bool matches(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) return name.empty();
    if (pattern.front() == '*') {
        for (std::size_t skip = 0; skip <= name.size(); ++skip) {
            if (matches(pattern.substr(1), name.substr(skip))) return true;
        }
        return false;
    }
    if (name.empty() || (pattern.front() != '?' && lower(pattern.front()) != lower(name.front()))) return false;
    return matches(pattern.substr(1), name.substr(1));
}

void report_failure(const std::string& path, std::uint32_t code) {
    std::fprintf(stderr, "%s\r\n", path.c_str());
    print_error(code);
}

// Deletes the files of the folder whose names fit the pattern. Entries that are folders, links
// to folders among them, are passed over: del removes files only.
bool delete_matching(const std::string& folder, std::string_view pattern) {
    const auto names = platform::list_directory(folder);
    if (!names) return false;
    bool found = false;
    for (const auto& name : *names) {
        if (!matches(pattern, name)) continue;
        const std::string path = folder + (folder.ends_with('\\') ? "" : "\\") + name;
        const auto attributes = platform::file_attributes(path);
        if (attributes && attributes->directory) continue;
        found = true;
        if (const auto deleted = platform::delete_file(path); !deleted) report_failure(path, deleted.error().code);
    }
    return found;
}

// As Windows' del: a name with a wildcard is a pattern in its folder; a name that leads to a
// folder (through a link too) means every file in that folder; any other name is one file.
int del(const std::vector<std::string>& words) {
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& argument = words[i];
        if (argument.starts_with('/')) continue;
        const auto cut = argument.find_last_of("\\/");
        const std::string name = cut == std::string::npos ? argument : argument.substr(cut + 1);
        bool found = true;
        if (name.find_first_of("*?") != std::string::npos) {
            // The folder keeps its root separator: "C:" alone would be the drive's current folder.
            const bool root = cut != std::string::npos && cut > 0 && argument[cut - 1] == ':';
            found = cut != std::string::npos && delete_matching(argument.substr(0, root ? cut + 1 : cut), name);
        } else if (const auto attributes = platform::file_attributes(argument); attributes && attributes->directory) {
            delete_matching(argument, "*");
        } else if (const auto deleted = platform::delete_file(argument); !deleted) {
            if (deleted.error().code == platform::win32::ERROR_FILE_NOT_FOUND) {
                found = false;
            } else {
                report_failure(argument, deleted.error().code);
            }
        }
        if (!found) std::fprintf(stderr, "Could Not Find %s\r\n", argument.c_str());
    }
    return 0;
}

int rmdir(const std::vector<std::string>& words) {
    if (words.size() != 2) {
        print_error(platform::win32::ERROR_INVALID_NAME);
        return 1;
    }
    if (const auto removed = platform::standin::remove_empty_folder(words[1]); !removed) {
        print_error(removed.error().code);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string line;
    if (const char* raw = std::getenv("MOLVEX_COMMAND_LINE")) {
        line = raw;
    } else {
        for (int i = 0; i < argc; ++i) {
            if (i > 0) line += ' ';
            line += argv[i];
        }
    }
    const auto text = command_text(line);
    if (!text) {
        std::fprintf(stderr, "This cmd.exe runs only \"/c\" command lines.\r\n");
        return 1;
    }

    int status = 0;
    for (const auto& command : split_commands(expand(*text))) {
        const Words words = split_words(command);
        if (words.words.empty()) continue;
        const std::string& name = words.words.front();
        if (words.other_redirection) {
            std::fprintf(stderr, "The system cannot find the path specified.\r\n");
            status = 1;
        } else if (same_name(name, "ping")) {
            status = ping(words.words);
        } else if (same_name(name, "del") || same_name(name, "erase")) {
            status = del(words.words);
        } else if (same_name(name, "rmdir") || same_name(name, "rd")) {
            status = rmdir(words.words);
        } else {
            std::fprintf(stderr, "'%s' is not recognized as an internal or external command,\r\noperable program or batch file.\r\n",
                         name.c_str());
            status = 1;  // Windows says 9009, which a host exit status cannot carry
        }
    }
    return status;
}
