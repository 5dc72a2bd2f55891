// Child of the process tests: prints each argument it was given on a line, then how many bytes
// its standard input held, writes "to stderr" to its error stream and exits with the code in
// its first argument. With "touch <path>" it creates that file instead.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/arguments.h"
#include "platform/files.h"

int main() {
    const auto args = molvex::platform::process_arguments();
    if (args.size() == 3 && args[1] == "touch") {
        auto file = molvex::platform::create_for_writing(args[2], molvex::platform::share::none);
        return file && file->close() ? 0 : 1;
    }
    for (std::size_t i = 1; i < args.size(); ++i) std::printf("%s\n", args[i].c_str());
    std::size_t input = 0;
    while (std::getchar() != EOF) ++input;
    std::printf("stdin %zu\n", input);
    std::fprintf(stderr, "to stderr");
    return args.size() > 1 ? std::atoi(args[1].c_str()) : 0;
}
