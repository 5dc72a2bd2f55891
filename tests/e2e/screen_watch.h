// What the screen shows of one window from the moment it appears, looked at straight from the X
// server as fast as it answers. Kept apart from the tests: Xlib's macros clash with C++ names.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace molvex::e2e {

// The whole window as one look saw it on the screen.
class Picture {
public:
    Picture(int width, int height, std::vector<std::uint32_t> pixels)
        : width_(width), height_(height), pixels_(std::move(pixels)) {}
    int width() const { return width_; }
    int height() const { return height_; }
    // 0xRRGGBB at a point of the window.
    std::uint32_t at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    // 0..255.
    double grey_at(int x, int y) const;

private:
    int width_;
    int height_;
    std::vector<std::uint32_t> pixels_;
};

// Says what a look lacks, or "" when it shows what it should.
using Judge = std::function<std::string(const Picture&)>;

// One look at the part of the window that lies on the screen.
struct Frame {
    std::chrono::steady_clock::time_point at;  // when it was taken
    int x = 0, y = 0, width = 0, height = 0;  // the window's place and size on the root window
    bool blank = false;                        // one flat colour
    double grey = 0;                           // mean grey level, 0..255
    std::string fault;                         // the judge's verdict; "partly off the screen" when so
};

// Watches the screen for the top-level window with this title and looks at it as often as it can
// from the moment any of it is on the screen, for `span` after that. Calls `launch` once it
// listens, so no window can appear unseen; stops early when `running` fails. Each look of the
// whole window goes to `judge`, when given. An error says why nothing could be seen.
std::expected<std::vector<Frame>, std::string> watch_window_appear(const std::string& display_name, std::string_view title,
                                       const std::function<void()>& launch, const std::function<bool()>& running,
                                       std::chrono::milliseconds span, const Judge& judge = {});

}  // namespace molvex::e2e
