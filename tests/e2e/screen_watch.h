// What the screen shows of one window from the moment it appears, looked at straight from the X
// server as fast as it answers. Kept apart from the tests: Xlib's macros clash with C++ names.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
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
    // 0..255 with the weights of the sRGB primaries (Rec. 709 luma): the wizard tests' thresholds
    // on greys were set with these.
    double luma_at(int x, int y) const;
    // A hash of the size and every pixel: two pictures alike have the same.
    std::uint64_t digest() const;
    // The part of `width` x `height` pixels at x,y, which must lie inside.
    Picture part(int x, int y, int width, int height) const;
    // How many pixels of two pictures of one size lie further apart than `fuzz` (0..1 of full
    // scale), as points of red, green and blue; nothing for pictures of different sizes.
    std::optional<long> pixels_apart(const Picture& other, double fuzz) const;
    bool operator==(const Picture&) const = default;

private:
    int width_;
    int height_;
    std::vector<std::uint32_t> pixels_;
};

// A PNG file's picture, and the picture written as one; an error says why not.
std::expected<Picture, std::string> read_png(const std::filesystem::path& file);
std::expected<void, std::string> write_png(const Picture& picture, const std::filesystem::path& file);

// A part of a window's page, in window pixels.
struct Area {
    int x, y, width, height;
};

// A window's place on the root window (its inside's top left corner) and its size.
struct WindowPlace {
    int x = 0, y = 0, width = 0, height = 0;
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

// Looks at one top-level window's page as the screen shows it, straight from the X server, over
// one connection held open. Each reading is a value or what kept it from being taken:
// the window gone or not shown, off the screen, an X error, the connection lost.
class ScreenGrabber;
class WindowLooks {
public:
    // An error text when the display cannot be opened.
    static std::expected<WindowLooks, std::string> open(const std::string& display_name);
    WindowLooks(WindowLooks&& other) noexcept;
    WindowLooks& operator=(WindowLooks&&) = delete;
    ~WindowLooks();

    // Where the window is and how large, its shadow margins included.
    std::expected<WindowPlace, std::string> place(unsigned long window) const;
    // The shadow margins round a decorated window's page: left, right, top, bottom; zeros for a
    // window without them, as on a screen without a window manager.
    std::expected<std::array<int, 4>, std::string> margins(unsigned long window) const;
    // The page (inside the shadow margins of a decorated window) as the screen shows it, or the
    // part `area` of it; all of it must be on the screen.
    std::expected<Picture, std::string> page(unsigned long window, std::optional<Area> area = {}) const;
    // The whole screen.
    std::expected<Picture, std::string> screen() const;
    // Whether a window manager announces itself on the root window.
    std::expected<bool, std::string> window_manager_running() const;
    // Ids of the viewable top-level windows (or window manager frames' children) titled exactly
    // `title`, in the order the window tree lists them, whose shape is not empty and whose
    // opacity is not 0: those a person can see. A window that closes while they are read is left out.
    std::expected<std::vector<unsigned long>, std::string> visible_windows(std::string_view title) const;

private:
    explicit WindowLooks(void* display);
    void* display_;
    std::unique_ptr<ScreenGrabber> grabber_;
};

}  // namespace molvex::e2e
