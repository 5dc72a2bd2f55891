#include "screen_watch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

namespace molvex::e2e {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// The image's pixels as 0xRRGGBB, row by row.
std::vector<std::uint32_t> rgb_pixels(XImage* image) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image->width) * image->height);
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xff0000 &&
                        image->green_mask == 0xff00 && image->blue_mask == 0xff;
    for (int row = 0; row < image->height; ++row) {
        std::uint32_t* out = pixels.data() + static_cast<std::size_t>(row) * image->width;
        if (direct) {
            std::memcpy(out, image->data + static_cast<std::size_t>(row) * image->bytes_per_line,
                        static_cast<std::size_t>(image->width) * 4);
            for (int column = 0; column < image->width; ++column) out[column] &= 0xffffff;
        } else {
            for (int column = 0; column < image->width; ++column) {
                out[column] = static_cast<std::uint32_t>(XGetPixel(image, column, row)) & 0xffffff;
            }
        }
    }
    return pixels;
}

// A window may be gone by the time the watcher asks for its name or size; Xlib's own handler
// would end the whole program for that.
int ignore_vanished_window(Display*, XErrorEvent* error) {
    if (error->error_code == BadWindow) return 0;
    char text[256] = {};
    XGetErrorText(error->display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s\n", text);
    std::abort();
}

double grey_of(std::uint32_t pixel) {
    return 0.299 * ((pixel >> 16) & 0xff) + 0.587 * ((pixel >> 8) & 0xff) + 0.114 * (pixel & 0xff);
}

}  // namespace

double Picture::grey_at(int x, int y) const { return grey_of(at(x, y)); }

std::expected<std::vector<Frame>, std::string> watch_window_appear(
    const std::string& display_name, std::string_view title, const std::function<void()>& launch,
    const std::function<bool()>& running, std::chrono::milliseconds span, const Judge& judge) {
    std::vector<Frame> frames;
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) return std::unexpected("the watcher could not open the display " + display_name);
    const auto previous_handler = XSetErrorHandler(&ignore_vanished_window);
    const Window root = DefaultRootWindow(display);
    const int screen_width = DisplayWidth(display, DefaultScreen(display));
    const int screen_height = DisplayHeight(display, DefaultScreen(display));
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    launch();

    Window window = 0;
    bool mapped = false;
    int x = 0, y = 0, width = 0, height = 0;
    std::optional<Clock::time_point> first_seen;
    const auto give_up = Clock::now() + 120s;
    while (Clock::now() < give_up && (!first_seen || Clock::now() < *first_seen + span)) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && window == 0) {
                char* name = nullptr;
                if (XFetchName(display, event.xmap.window, &name) != 0 && name != nullptr &&
                    std::string_view(name) == title) {
                    window = event.xmap.window;
                }
                if (name != nullptr) XFree(name);
                if (window == 0) continue;
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display, window, &attributes) == 0) {
                    window = 0;
                    continue;
                }
                x = attributes.x, y = attributes.y, width = attributes.width, height = attributes.height;
                mapped = true;
            } else if (event.type == ConfigureNotify && event.xconfigure.window == window) {
                x = event.xconfigure.x, y = event.xconfigure.y;
                width = event.xconfigure.width, height = event.xconfigure.height;
            } else if (event.type == UnmapNotify && event.xunmap.window == window) {
                mapped = false;
            }
        }
        const int left = std::max(x, 0), top = std::max(y, 0);
        const int right = std::min(x + width, screen_width), bottom = std::min(y + height, screen_height);
        if (!mapped || right <= left || bottom <= top) {
            if (!running()) break;
            std::this_thread::sleep_for(1ms);
            continue;
        }
        if (!first_seen) first_seen = Clock::now();
        XImage* image = XGetImage(display, root, left, top, right - left, bottom - top, AllPlanes, ZPixmap);
        if (image == nullptr) continue;
        Frame frame{Clock::now(), x, y, width, height, true, 0, {}};
        Picture picture(image->width, image->height, rgb_pixels(image));
        XDestroyImage(image);
        const std::uint32_t first = picture.at(0, 0);
        double sum = 0;
        long count = 0;
        for (int row = 0; row < picture.height(); row += 2) {
            for (int column = 0; column < picture.width(); column += 2) {
                if (picture.at(column, row) != first) frame.blank = false;
                sum += picture.grey_at(column, row);
                ++count;
            }
        }
        frame.grey = sum / static_cast<double>(count);
        const bool whole = left == x && top == y && right == x + width && bottom == y + height;
        if (!whole) {
            frame.fault = "partly off the screen";
        } else if (judge) {
            frame.fault = judge(picture);
        }
        frames.push_back(std::move(frame));
    }
    XCloseDisplay(display);
    XSetErrorHandler(previous_handler);
    if (frames.empty()) return std::unexpected(std::string("the window never came on the screen"));
    return frames;
}
}  // namespace molvex::e2e
