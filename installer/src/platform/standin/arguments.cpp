// Stand-in machine: the process's argument list, as the kernel recorded it at exec.
#include "platform/arguments.h"

#include <fstream>
#include <iterator>

#include "platform/utf16.h"

namespace molvex::platform {

std::vector<std::string> process_arguments() {
    // The stand-in's process start already splits the Windows command line into argv.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string raw{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < raw.size()) {
        std::size_t end = raw.find('\0', start);
        if (end == std::string::npos) end = raw.size();
        args.push_back(utf8_lossy(std::string_view(raw).substr(start, end - start)));
        start = end + 1;
    }
    return args;
}

}  // namespace molvex::platform
