#include "screen_watch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <optional>
#include <thread>

namespace molvex::e2e {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::vector<Frame> watch_window_appear(const std::string& display_name, std::string_view title,
                                       const std::function<void()>& launch, const std::function<bool()>& running,
                                       std::chrono::milliseconds span) {
    std::vector<Frame> frames;
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) return frames;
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
                if (XFetchName(display, event.xmap.window, &name) && name != nullptr &&
                    std::string_view(name) == title) {
                    window = event.xmap.window;
                }
                if (name != nullptr) XFree(name);
                if (window == 0) continue;
                XWindowAttributes attributes;
                XGetWindowAttributes(display, window, &attributes);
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
        Frame frame{Clock::now(), x, y, width, height, true, 0};
        const unsigned long first = XGetPixel(image, 0, 0);
        double sum = 0;
        long count = 0;
        for (int row = 0; row < image->height; row += 2) {
            for (int column = 0; column < image->width; column += 2) {
                const unsigned long pixel = XGetPixel(image, column, row);
                if (pixel != first) frame.blank = false;
                const auto channel = [&](int shift) { return static_cast<double>((pixel >> shift) & 0xff); };
                sum += 0.299 * channel(16) + 0.587 * channel(8) + 0.114 * channel(0);
                ++count;
            }
        }
        frame.grey = sum / static_cast<double>(count);
        XDestroyImage(image);
        frames.push_back(frame);
    }
    XCloseDisplay(display);
    return frames;
}


}  // namespace molvex::e2e
