/*
 * Reports an unhandled failure as a single line on standard error, then terminates the process
 * immediately.
 */
#include "main/fatal_stop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace molvex::app {

void fatal_stop(std::string_view message) {
    std::string line(message);
    std::ranges::replace_if(line, [](char c) { return c == '\n' || c == '\r'; }, ' ');
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    // _Exit skips flushing stdio, so the line is flushed first.
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

}  // namespace molvex::app
