// What a Wayland compositor's screen shows, read through weston's screenshooter: a client sees no
// other window there, so a window is found as what stands out from the desktop's known colour.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "screen_watch.h"

namespace molvex::e2e {

// A running weston: its runtime folder and socket name, and the one colour of its desktop.
struct WaylandScreen {
    std::filesystem::path runtime_dir;
    std::string socket;
    std::uint32_t desktop_colour = 0;  // 0xRRGGBB
};

// The whole screen, from `weston-screenshooter` (run with a timeout; weston needs its --debug);
// an error says why there is none.
std::expected<Picture, std::string> wayland_screenshot(const WaylandScreen& screen);

// The part of the screen that is not the desktop, nor the desktop under a window's shadow:
// x, y, width, height; all 0 when the desktop shows alone.
struct ScreenBox {
    int x = 0, y = 0, width = 0, height = 0;
};
ScreenBox window_on_desktop(const Picture& screen, std::uint32_t desktop_colour);

// As watch_window_appear on X, for the one window that comes on a Wayland screen: looked at as
// often as the screenshooter answers, from the first look that shows it, for `span` after that.
// The window's page is what stands out from the desktop, so a solid black margin or a light
// border round it makes it larger than the page; partly off the screen is a fault.
std::expected<std::vector<Frame>, std::string> watch_window_appear_on_wayland(const WaylandScreen& screen,
                                                                              const std::function<void()>& launch,
                                                                              const std::function<bool()>& running,
                                                                              std::chrono::milliseconds span,
                                                                              const Judge& judge);

}  // namespace molvex::e2e
