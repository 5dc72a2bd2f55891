// What the screen shows of one window from the moment it appears, looked at straight from the X
// server as fast as it answers. Kept apart from the tests: Xlib's macros clash with C++ names.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace molvex::e2e {

// One look at the part of the window that lies on the screen.
struct Frame {
    std::chrono::steady_clock::time_point at;  // when it was taken
    int x = 0, y = 0, width = 0, height = 0;  // the window's place and size on the root window
    bool blank = false;                        // one flat colour
    double grey = 0;                           // mean grey level, 0..255
};

// Watches the screen for the top-level window with this title and looks at it as often as it can
// from the moment any of it is on the screen, for `span` after that. Calls `launch` once it
// listens, so no window can appear unseen; stops early when `running` fails.
std::vector<Frame> watch_window_appear(const std::string& display_name, std::string_view title,
                                       const std::function<void()>& launch, const std::function<bool()>& running,
                                       std::chrono::milliseconds span);

}  // namespace molvex::e2e
