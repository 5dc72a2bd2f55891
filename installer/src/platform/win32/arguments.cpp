// Win32: the process's argument list, split from its command line.
#include "platform/arguments.h"

#include "platform/win32/wide.h"

#include <shellapi.h>

namespace molvex::platform {

std::vector<std::string> process_arguments() {
    int count = 0;
    const win32_backend::LocalMemory<wchar_t*> argv(::CommandLineToArgvW(::GetCommandLineW(), &count));
    std::vector<std::string> args;
    if (!argv) return args;
    for (int i = 0; i < count; ++i) args.push_back(win32_backend::narrow_lossy(argv.get()[i]));
    return args;
}

}  // namespace molvex::platform
