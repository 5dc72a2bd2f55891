// Stand-in machine: a program carries its window icon as one square RGBA image linked in under
// fixed symbols, the way a Windows program carries its icon group; a program without it has none.
#include "platform/window_icon.h"

#include <cstddef>

extern "C" {
extern const unsigned char program_icon_rgba[] __attribute__((weak));
extern const unsigned int program_icon_side __attribute__((weak));
}

namespace molvex::platform {

std::optional<IconPixels> load_window_icon() {
    if (&program_icon_side == nullptr || &program_icon_rgba == nullptr || program_icon_side == 0) return std::nullopt;
    const std::size_t bytes = std::size_t{program_icon_side} * program_icon_side * 4;
    return IconPixels{{program_icon_rgba, program_icon_rgba + bytes}, program_icon_side, program_icon_side};
}

}  // namespace molvex::platform
