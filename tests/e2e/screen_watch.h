// What the screen shows of one window from the moment it appears, looked at straight from the X
// server as fast as it answers. Kept apart from the tests: Xlib's macros clash with C++ names.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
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
    bool operator==(const Picture&) const = default;

private:
    int width_;
    int height_;
    std::vector<std::uint32_t> pixels_;
};

// Says what a look lacks, or "" when it shows what it should.
using Judge = std::function<std::string(const Picture&)>;

// One look at the window's page (inside the shadow margins of a decorated window).
struct Frame {
    std::chrono::steady_clock::time_point at;  // when it was taken
    int x = 0, y = 0, width = 0, height = 0;  // the page's place and size on the root window
    bool blank = false;                        // one flat colour
    double grey = 0;                           // mean grey level, 0..255
    std::string fault;                         // the judge's verdict, or what the screen shows wrong round it
};

// Watches the screen for the top-level window with this title, under any window manager, and
// looks at it as often as it can from the moment it is seen, for `span` after that: seen once its
// page stands out from the desktop as it was before `launch`, so a window mapped but hidden counts
// only once it shows. Stops early when `running` fails. A look is faulty when the page is partly
// off the screen, when a solid black margin or a light border surrounds it, or when `judge` finds
// fault with it. An error says why nothing could be seen.
std::expected<std::vector<Frame>, std::string> watch_window_appear(const std::string& display_name, std::string_view title,
                                       const std::function<void()>& launch, const std::function<bool()>& running,
                                       std::chrono::milliseconds span, const Judge& judge = {});

// A compositing manager owns the display's compositing selection.
bool screen_is_composited(const std::string& display_name);

// Looks at one top-level window's page as the screen shows it, straight from the X server.
class WindowLooks {
public:
    // An error text when the display cannot be opened.
    static std::expected<WindowLooks, std::string> open(const std::string& display_name);
    WindowLooks(WindowLooks&& other) noexcept : display_(other.display_) { other.display_ = nullptr; }
    WindowLooks& operator=(WindowLooks&&) = delete;
    ~WindowLooks();

    // The page's part of the window (inside the shadow margins of a decorated window), or nothing
    // while the window is not all on the screen.
    std::optional<Picture> look(unsigned long window) const;

private:
    explicit WindowLooks(void* display) : display_(display) {}
    void* display_;
};

}  // namespace molvex::e2e
