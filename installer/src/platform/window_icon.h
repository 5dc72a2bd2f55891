// The window icon taken from the program's own icon resource.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace molvex::platform {

struct IconPixels {
    std::vector<std::uint8_t> rgba;  // rows from the top, four bytes per pixel
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The program's icon group 32512 at the system's large-icon size, as red-green-blue-alpha
// pixels; nothing when the program carries no such icon or it cannot be converted.
std::optional<IconPixels> load_window_icon();

}  // namespace molvex::platform
