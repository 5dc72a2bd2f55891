#include "screen_watch.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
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

namespace {

// The shadow margins (left, right, top, bottom) a decorated window keeps round its content.
std::array<long, 4> frame_extents(Display* display, Window window) {
    std::array<long, 4> extents{};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(display, "_GTK_FRAME_EXTENTS", False);
    if (XGetWindowProperty(display, window, name, 0, 4, False, XA_CARDINAL, &type, &format, &count, &left, &data) ==
            Success &&
        data != nullptr && format == 32 && count == 4) {
        const auto* values = reinterpret_cast<const long*>(data);
        for (int i = 0; i < 4; ++i) extents[i] = values[i];
    }
    if (data != nullptr) XFree(data);
    return extents;
}

}  // namespace

namespace {

// The top-level window with this title, the window manager's frames searched as well; 0 if none.
Window find_titled(Display* display, Window under, std::string_view title, int depth = 0) {
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, under, &root_return, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr && std::string_view(name) == title) {
            found = children[i];
        }
        if (name != nullptr) XFree(name);
        if (found == 0 && depth < 2) found = find_titled(display, children[i], title, depth + 1);
    }
    if (children != nullptr) XFree(children);
    return found;
}

// Grey 0..255 of an image point.
double grey_in(XImage* image, int x, int y) { return grey_of(static_cast<std::uint32_t>(XGetPixel(image, x, y))); }

}  // namespace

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
    // The desktop as it is before the window comes: what the window is seen against.
    XImage* desktop = XGetImage(display, root, 0, 0, screen_width, screen_height, AllPlanes, ZPixmap);
    if (desktop == nullptr) return std::unexpected(std::string("the watcher could not look at the desktop"));
    launch();

    Window window = 0;
    std::optional<Clock::time_point> first_seen;
    const auto give_up = Clock::now() + 120s;
    while (Clock::now() < give_up && (!first_seen || Clock::now() < *first_seen + span)) {
        const auto pause = [&] {
            std::this_thread::sleep_for(1ms);
            return running();
        };
        if (window == 0) window = find_titled(display, root, title);
        XWindowAttributes attributes;
        if (window == 0 || XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) {
            if (window != 0 && attributes.map_state != IsViewable && first_seen) break;
            if (!pause()) break;
            continue;
        }
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
        const auto [left, right, top, bottom] = frame_extents(display, window);
        x += static_cast<int>(left);
        y += static_cast<int>(top);
        const int width = attributes.width - static_cast<int>(left + right);
        const int height = attributes.height - static_cast<int>(top + bottom);
        const int x0 = std::max(x, 0), y0 = std::max(y, 0);
        const int x1 = std::min(x + width, screen_width), y1 = std::min(y + height, screen_height);
        if (x1 <= x0 || y1 <= y0) {
            if (!pause()) break;
            continue;
        }
        XImage* image = XGetImage(display, root, 0, 0, screen_width, screen_height, AllPlanes, ZPixmap);
        if (image == nullptr) continue;
        // Seen once its page stands out from the desktop anywhere on the screen.
        long changed = 0, sampled = 0;
        for (int row = y0; row < y1; row += 4) {
            for (int column = x0; column < x1; column += 4) {
                ++sampled;
                changed += std::abs(grey_in(image, column, row) - grey_in(desktop, column, row)) > 12;
            }
        }
        if (!first_seen && changed * 50 < sampled) {
            XDestroyImage(image);
            if (!pause()) break;
            continue;
        }
        if (!first_seen) first_seen = Clock::now();
        Frame frame{Clock::now(), x, y, width, height, true, 0, {}};
        const bool whole = x0 == x && y0 == y && x1 == x + width && y1 == y + height;
        if (!whole) {
            frame.fault = "partly off the screen";
        } else {
            // Just outside the page: no solid black where the desktop is not, no light border.
            for (int side = 0; side < 4 && frame.fault.empty(); ++side) {
                for (const int out : {2, 16}) {
                    const int px = side == 0 ? x - out : side == 1 ? x + width - 1 + out : x + width / 2;
                    const int py = side == 2 ? y - out : side == 3 ? y + height - 1 + out : y + height / 2;
                    if (px < 0 || py < 0 || px >= screen_width || py >= screen_height) continue;
                    const double seen = grey_in(image, px, py), behind = grey_in(desktop, px, py);
                    if (behind > 40 && seen < 6) frame.fault = "a solid black margin round the window";
                    if (seen > behind + 40) frame.fault = "a light border round the window";
                }
            }
        }
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
        if (whole) {
            for (int row = 0; row < height; ++row) {
                for (int column = 0; column < width; ++column) {
                    pixels[static_cast<std::size_t>(row) * width + column] =
                        static_cast<std::uint32_t>(XGetPixel(image, x + column, y + row)) & 0xffffff;
                }
            }
        }
        XDestroyImage(image);
        Picture picture(width, height, std::move(pixels));
        if (whole) {
            const std::uint32_t first = picture.at(0, 0);
            double sum = 0;
            long count = 0;
            for (int row = 0; row < height; row += 2) {
                for (int column = 0; column < width; column += 2) {
                    if (picture.at(column, row) != first) frame.blank = false;
                    sum += picture.grey_at(column, row);
                    ++count;
                }
            }
            frame.grey = sum / static_cast<double>(count);
            if (frame.fault.empty() && judge) frame.fault = judge(picture);
        }
        frames.push_back(std::move(frame));
    }
    XDestroyImage(desktop);
    XCloseDisplay(display);
    XSetErrorHandler(previous_handler);
    if (frames.empty()) return std::unexpected(std::string("the window never came on the screen"));
    return frames;
}

bool screen_is_composited(const std::string& display_name) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) return false;
    const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    const bool owned = XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != None;
    XCloseDisplay(display);
    return owned;
}

std::expected<WindowLooks, std::string> WindowLooks::open(const std::string& display_name) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) return std::unexpected("the watcher could not open the display " + display_name);
    XSetErrorHandler(&ignore_vanished_window);
    return WindowLooks(display);
}

WindowLooks::~WindowLooks() {
    if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

std::optional<Picture> WindowLooks::look(unsigned long window) const {
    auto* display = static_cast<Display*>(display_);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) return {};
    const Window root = DefaultRootWindow(display);
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child)) return {};
    const auto [left, right, top, bottom] = frame_extents(display, window);
    x += static_cast<int>(left);
    y += static_cast<int>(top);
    const int width = attributes.width - static_cast<int>(left + right);
    const int height = attributes.height - static_cast<int>(top + bottom);
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > DisplayWidth(display, DefaultScreen(display)) ||
        y + height > DisplayHeight(display, DefaultScreen(display))) {
        return {};
    }
    XImage* image = XGetImage(display, root, x, y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    Picture picture(image->width, image->height, rgb_pixels(image));
    XDestroyImage(image);
    return picture;
}

}  // namespace molvex::e2e
