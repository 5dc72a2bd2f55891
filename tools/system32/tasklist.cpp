// Stand-in tasklist.exe: this machine's processes, filtered with /FI "IMAGENAME eq <name>",
// in Windows' table format (/NH leaves out the header).
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "common/task_list_output.h"
#include "platform/standin/machine.h"

using molvex::platform::standin::same_name;

namespace {

int invalid(std::string_view arg) {
    // %.*s is used because a string_view need not be NUL-terminated. This error goes to stdout.
    std::printf("ERROR: Invalid argument/option - '%.*s'.\r\nType \"TASKLIST /?\" for usage.\r\n",
                static_cast<int>(arg.size()), arg.data());
    return 1;
}

// "IMAGENAME eq Molvex.exe" → "Molvex.exe".
std::optional<std::string> image_filter(std::string_view filter) {
    std::istringstream words{std::string(filter)};
    std::string field, op, name;
    // The field and operator are matched ignoring case. After skipping blanks, the rest of the
    // text is the name, so "IMAGENAME eq Foo Bar.exe" yields "Foo Bar.exe".
    if (!(words >> field >> op) || !same_name(field, "IMAGENAME") || !same_name(op, "eq")) return std::nullopt;
    std::getline(words >> std::ws, name);
    if (name.empty()) return std::nullopt;
    return name;
}

// Resident memory as Windows prints it: "5,120 K".
std::string memory_usage(int pid) {
    // If the status file cannot be opened or has no VmRSS line, kib stays 0 and the result is "0
    // K". stoul skips the leading blanks and stops at " kB".
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    unsigned long kib = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) kib = std::stoul(line.substr(6));
    }
    const std::string digits = std::to_string(kib);
    std::string grouped;
    for (std::size_t at = 0; at < digits.size(); ++at) {
        // A comma goes before each digit whose remaining count is a multiple of three. For
        // example, "5120" becomes "5,120" and "1234567" becomes "1,234,567".
        if (at > 0 && (digits.size() - at) % 3 == 0) grouped += ',';
        grouped += digits[at];
    }
    return grouped + " K";
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> image;
    bool header = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (same_name(arg, "/NH")) {
            header = false;
        } else if (same_name(arg, "/FI") && i + 1 < argc) {
            // A later /FI replaces an earlier filter. A filter that is not "IMAGENAME eq <name>"
            // stops the run with status 1.
            image = image_filter(argv[++i]);
            if (!image) {
                std::printf("ERROR: The search filter cannot be recognized.\r\n");
                return 1;
            }
        } else {
            return invalid(arg);
        }
    }

    std::string rows;
    for (const auto& process : molvex::platform::standin::machine_processes()) {
        // Without /FI, every process of the machine is listed.
        if (image && !same_name(process.image_name, *image)) continue;
        rows += molvex::tools::task_list_row(process.image_name.c_str(), static_cast<unsigned long>(process.pid),
                                             memory_usage(process.pid).c_str());
    }
    // print_task_list's return value becomes the exit status.
    return molvex::tools::print_task_list(rows, header);
}
