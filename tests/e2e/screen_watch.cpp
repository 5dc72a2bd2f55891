/*
 * Watches and reads an X screen for the end-to-end tests. Every X error and lost connection lands
 * in one process-wide record kept per `Display*`, which the readers below turn into error text. A
 * ScreenGrabber takes the screen through shared memory or `XGetImage`, and ImagePixels turns the X
 * image into `Picture`s of 0xRRGGBB pixels, which can be compared, hashed and stored as PNG
 * through cairo. `watch_window_appear` opens its own connection and records a Frame for each look
 * at a titled window from its first showing on. WindowLooks holds one lasting connection and
 * answers where a window is, its margins, its page's pixels and which titled windows are visible.
 */
#include "screen_watch.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>
#include <cairo.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace molvex::e2e {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// X errors come to one handler for every connection of the process; each connection's first one
// since it was last asked is kept for it.
struct XFault {
    // The first error code received since the fault was last taken; `BadWindow` is what the
    // readers treat as a window that has gone.
    unsigned char code = 0;
    // The error's text from `XGetErrorText` with the request code added, so that the failing
    // request can be named.
    std::string text;
};

// Guards both records below, which every connection's handlers and readers share.
std::mutex faults_lock;
// At most one fault per connection: the first since the last `take_x_fault`. Later errors are
// dropped until that one is taken.
std::map<Display*, XFault> x_faults;
// Connections whose I/O error handler has fired. They stay here until `forget_connection`, so
// every later reading on them reports the loss.
std::set<Display*> lost_connections;

// Installed as the process's Xlib error handler. For example, a BadWindow followed by a BadMatch
// on one connection keeps only the BadWindow. Returning 0 lets Xlib carry on, so the failing call
// just reports failure to its caller.
int note_x_error(Display* display, XErrorEvent* error) {
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    const std::lock_guard lock(faults_lock);
    // A fault that is already waiting is never overwritten, so the error that caused a failed
    // reading is not hidden by ones that follow it.
    if (!x_faults.contains(display)) {
        x_faults[display] = {error->error_code,
                             std::string(text) + " (request " + std::to_string(error->request_code) + ")"};
    }
    return 0;
}

// Records the loss and returns. With `keep_running` as the connection's exit handler, the reading
// that next asks sees the loss through `connection_lost`.
int note_lost_connection(Display* display) {
    const std::lock_guard lock(faults_lock);
    lost_connections.insert(display);
    return 0;
}

// Xlib would end the whole program once a connection is lost; a connection of WindowLooks
// reports it instead, to the reading that needed it.
void keep_running(Display*, void*) {}

// Hands over the waiting fault and clears it, so the next error on this connection can be
// recorded. Gives nothing when none waits.
std::optional<XFault> take_x_fault(Display* display) {
    const std::lock_guard lock(faults_lock);
    const auto found = x_faults.find(display);
    if (found == x_faults.end()) return std::nullopt;
    XFault fault = std::move(found->second);
    x_faults.erase(found);
    return fault;
}

bool connection_lost(Display* display) {
    const std::lock_guard lock(faults_lock);
    return lost_connections.contains(display);
}

// Called right after `XCloseDisplay`: a later connection may get the same `Display*` address, and
// it would otherwise inherit stale faults or a stale loss.
void forget_connection(Display* display) {
    const std::lock_guard lock(faults_lock);
    x_faults.erase(display);
    lost_connections.erase(display);
}

// Rec. 601 weights on an 0xRRGGBB pixel. The weights add up to 1, so white gives 255. For example,
// 0x00c000 gives 0.587 × 192 ≈ 112.7.
double grey_of(std::uint32_t pixel) {
    return 0.299 * ((pixel >> 16) & 0xff) + 0.587 * ((pixel >> 8) & 0xff) + 0.114 * (pixel & 0xff);
}

// An image's pixels as 0xRRGGBB: straight from its rows when they hold 32-bit pixels in that
// order (as Xvfb's 24-bit screens do), through Xlib otherwise.
class ImagePixels {
public:
    // The fast path needs all of these: 32-bit little-endian pixels with red, green and blue in
    // the low three bytes. Any other layout goes through `XGetPixel`.
    explicit ImagePixels(XImage* image)
        : image_(image),
          direct_(image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xff0000 &&
                  image->green_mask == 0xff00 && image->blue_mask == 0xff) {}

    // The top byte of a 32-bit pixel is padding or alpha, so it is masked off on both paths.
    std::uint32_t at(int x, int y) const {
        if (!direct_) return static_cast<std::uint32_t>(XGetPixel(image_, x, y)) & 0xffffff;
        std::uint32_t pixel = 0;
        // `memcpy` reads the 4 bytes without assuming the row data is aligned for `uint32_t`.
        std::memcpy(&pixel, row(y) + static_cast<std::size_t>(x) * 4, 4);
        return pixel & 0xffffff;
    }

    double grey(int x, int y) const { return grey_of(at(x, y)); }

    // `width` pixels from x,y on.
    void copy_row(int x, int y, int width, std::uint32_t* out) const {
        // Copies a whole run of pixels at once, then clears each top byte. The caller must keep `x
        // + width` inside the image.
        if (direct_) {
            std::memcpy(out, row(y) + static_cast<std::size_t>(x) * 4, static_cast<std::size_t>(width) * 4);
            for (int column = 0; column < width; ++column) out[column] &= 0xffffff;
        } else {
            for (int column = 0; column < width; ++column) out[column] = at(x + column, y);
        }
    }

    // Nothing here checks bounds: the rectangle must lie inside the image, as the callers ensure
    // by clipping or by checking against the screen size first.
    Picture picture(int x, int y, int width, int height) const {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
        for (int line = 0; line < height; ++line) {
            copy_row(x, y + line, width, pixels.data() + static_cast<std::size_t>(line) * width);
        }
        return Picture(width, height, std::move(pixels));
    }

private:
    // Steps by `bytes_per_line`, not `width * 4`, because X pads rows.
    const char* row(int y) const { return image_->data + static_cast<std::size_t>(y) * image_->bytes_per_line; }

    // Not owned: the grabber or the caller destroys the image.
    XImage* image_;
    bool direct_;
};

}  // namespace

// Takes the whole screen again and again into one image: through shared memory where the server
// offers it, which spares the copy through the socket, or with XGetImage.
class ScreenGrabber {
public:
    // Each failed step (no MIT-SHM extension, no image, no segment, no attach) returns early with
    // `shared_` false. Every grab then goes through `XGetImage`.
    explicit ScreenGrabber(Display* display) : display_(display) {
        const int screen = DefaultScreen(display);
        width_ = DisplayWidth(display, screen);
        height_ = DisplayHeight(display, screen);
        if (XShmQueryExtension(display) == False) return;
        XImage* image = XShmCreateImage(display, DefaultVisual(display, screen),
                                        static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, nullptr, &segment_,
                                        static_cast<unsigned>(width_), static_cast<unsigned>(height_));
        if (image == nullptr) return;
        // One segment sized for the whole screen image, made readable and writable by this user
        // only.
        segment_.shmid = ::shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height,
                                  IPC_CREAT | 0600);
        if (segment_.shmid < 0) {
            XDestroyImage(image);
            return;
        }
        // `shmat` signals failure with `(char*)-1`, which is checked below before the attach is
        // trusted.
        segment_.shmaddr = image->data = static_cast<char*>(::shmat(segment_.shmid, nullptr, 0));
        segment_.readOnly = False;
        // Gone once both sides let go of it, whatever ends this program.
        const bool attached = segment_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display, &segment_) != 0 &&
                              XSync(display, False) != 0 && !take_x_fault(display);
        ::shmctl(segment_.shmid, IPC_RMID, nullptr);
        // On failure the data pointer is cleared before `XDestroyImage`, which would otherwise
        // free the attached segment as heap memory.
        if (!attached) {
            if (segment_.shmaddr != reinterpret_cast<char*>(-1)) ::shmdt(segment_.shmaddr);
            image->data = nullptr;
            XDestroyImage(image);
            return;
        }
        // From here on, `image_` is reused for every grab until destruction.
        image_ = image;
        shared_ = true;
    }
    ScreenGrabber(const ScreenGrabber&) = delete;
    ScreenGrabber& operator=(const ScreenGrabber&) = delete;
    // The server is told to detach and `XSync` waits for it before this side detaches. The display
    // must still be open, which is why owners reset the grabber before closing it.
    ~ScreenGrabber() {
        if (shared_) {
            XShmDetach(display_, &segment_);
            XSync(display_, False);
            image_->data = nullptr;
            XDestroyImage(image_);
            ::shmdt(segment_.shmaddr);
        } else if (image_ != nullptr) {
            XDestroyImage(image_);
        }
    }

    int width() const { return width_; }
    int height() const { return height_; }

    // The screen as it is now, valid until the next grab; nullptr when the server refused.
    XImage* grab() {
        // The shared image is filled in place, so a pointer from an earlier grab now shows the new
        // screen.
        if (shared_) return XShmGetImage(display_, DefaultRootWindow(display_), image_, 0, 0, AllPlanes) ? image_ : nullptr;
        // Without shared memory, each grab frees the previous image: only the newest pointer stays
        // valid.
        if (image_ != nullptr) XDestroyImage(image_);
        image_ = XGetImage(display_, DefaultRootWindow(display_), 0, 0, static_cast<unsigned>(width_),
                           static_cast<unsigned>(height_), AllPlanes, ZPixmap);
        return image_;
    }

    // A part of the screen as it is now; nothing when the server refused. Through shared memory
    // the whole screen costs less than the part does through the socket.
    std::optional<Picture> part(int x, int y, int width, int height) {
        // The whole screen is grabbed, then the part is copied. `x`, `y`, `width` and `height`
        // must lie inside the screen.
        if (shared_) {
            XImage* image = grab();
            if (image == nullptr) return std::nullopt;
            return ImagePixels(image).picture(x, y, width, height);
        }
        // The socket path fetches just the rectangle, so the copy starts at 0,0 of that image.
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (image == nullptr) return std::nullopt;
        Picture picture = ImagePixels(image).picture(0, 0, width, height);
        XDestroyImage(image);
        return picture;
    }

private:
    Display* display_;
    int width_ = 0, height_ = 0;
    XShmSegmentInfo segment_{};
    XImage* image_ = nullptr;
    bool shared_ = false;
};

// Uses the Rec. 601 weights of `grey_of`, as the watcher's change and border tests do.
double Picture::grey_at(int x, int y) const { return grey_of(at(x, y)); }

double Picture::luma_at(int x, int y) const {
    const std::uint32_t pixel = at(x, y);
    return 0.2126 * ((pixel >> 16) & 0xff) + 0.7152 * ((pixel >> 8) & 0xff) + 0.0722 * (pixel & 0xff);
}

// 64-bit FNV-1a over the size and the pixels, each value fed low byte first.
std::uint64_t Picture::digest() const {
    // FNV-1a over the size and the pixels.
    std::uint64_t hash = 0xcbf29ce484222325;
    const auto mix = [&](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (value >> shift) & 0xff;
            hash *= 0x100000001b3;
        }
    };
    // The size is mixed in first, so a 2 × 3 and a 3 × 2 picture of the same colour hash
    // differently.
    mix(static_cast<std::uint32_t>(width_));
    mix(static_cast<std::uint32_t>(height_));
    for (const std::uint32_t pixel : pixels_) mix(pixel);
    return hash;
}

// Nothing here checks bounds: the rectangle must lie inside the picture.
Picture Picture::part(int x, int y, int width, int height) const {
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int row = y; row < y + height; ++row) {
        const auto first = pixels_.begin() + static_cast<std::ptrdiff_t>(row) * width_ + x;
        pixels.insert(pixels.end(), first, first + width);
    }
    return Picture(width, height, std::move(pixels));
}

// Counts pixels whose RGB distance exceeds `fuzz * 255`, and gives nothing when the sizes differ.
// For example, with fuzz 0.1 the limit is 25.5² = 650.25: a pixel off by 20 in each channel sums
// to 1200 and counts, while one off by 14 sums to 588 and does not.
std::optional<long> Picture::pixels_apart(const Picture& other, double fuzz) const {
    if (width_ != other.width_ || height_ != other.height_) return std::nullopt;
    const double limit = (fuzz * 255) * (fuzz * 255);
    long apart = 0;
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        double sum = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const double difference =
                static_cast<double>((pixels_[i] >> shift) & 0xff) - ((other.pixels_[i] >> shift) & 0xff);
            sum += difference * difference;
        }
        // The comparison adds 1 for each pixel past the limit.
        apart += sum > limit;
    }
    return apart;
}

// On failure cairo gives an error surface rather than null, so its status is checked and the
// surface destroyed either way.
std::expected<Picture, std::string> read_png(const std::filesystem::path& file) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(file.c_str());
    if (const cairo_status_t status = cairo_surface_status(surface); status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::unexpected(file.string() + ": " + cairo_status_to_string(status));
    }
    // A flush is needed before reading the surface's memory directly.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        // Rows are `stride` bytes apart, which may be more than `width * 4`. The alpha or padding
        // byte is masked off.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) pixels[static_cast<std::size_t>(y) * width + x] = row[x] & 0xffffff;
    }
    cairo_surface_destroy(surface);
    return Picture(width, height, std::move(pixels));
}

// An RGB24 surface ignores the top byte, so the 0xRRGGBB values are written as they are.
std::expected<void, std::string> write_png(const Picture& picture, const std::filesystem::path& file) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width(), picture.height());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::unexpected("no room for a " + std::to_string(picture.width()) + " x " +
                               std::to_string(picture.height()) + " picture");
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < picture.width(); ++x) row[x] = picture.at(x, y);
    }
    // Tells cairo its memory was written directly, before it encodes the PNG.
    cairo_surface_mark_dirty(surface);
    const cairo_status_t written = cairo_surface_write_to_png(surface, file.c_str());
    cairo_surface_destroy(surface);
    if (written != CAIRO_STATUS_SUCCESS) return std::unexpected(std::string(cairo_status_to_string(written)));
    return {};
}

namespace {

// The top-level window with this title, the window manager's frames searched as well; 0 if none.
Window find_titled(Display* display, Window under, std::string_view title, int depth = 0) {
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A window that cannot be queried, for instance one already gone, counts as not found.
    if (XQueryTree(display, under, &root_return, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    // Depth first, stopping at the first match. With `depth < 2`, the root's children,
    // grandchildren and great-grandchildren are checked, which reaches a client window inside a
    // window manager's frame.
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        // `XFetchName` reads `WM_NAME` only, and the title must match exactly.
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr && std::string_view(name) == title) {
            found = children[i];
        }
        if (name != nullptr) XFree(name);
        if (found == 0 && depth < 2) found = find_titled(display, children[i], title, depth + 1);
    }
    if (children != nullptr) XFree(children);
    return found;
}

// WindowLooks keeps its connection as an opaque pointer, and this casts it back.
Display* x_display(void* display) { return static_cast<Display*>(display); }

std::string window_name(unsigned long window) { return "window " + std::to_string(window); }

// What kept a reading from being taken: the lost connection, the X error the server sent, or
// `otherwise`.
std::string fault_text(Display* display, const std::string& otherwise) {
    // A lost connection is reported before any waiting X error, since nothing more comes over it.
    if (connection_lost(display)) return "the connection to the X server " + std::string(DisplayString(display)) + " was lost";
    if (const auto fault = take_x_fault(display)) {
        // `BadWindow` is worded as the window having gone; other codes give the server's text.
        if (fault->code == BadWindow) return otherwise + ": the window is gone";
        return otherwise + ": X error " + fault->text;
    }
    return otherwise;
}

// A window property as Xlib hands it (32-bit items as longs), of type None when the window has
// no such property; nothing when it could not be read, its X error then waiting to be taken.
struct Property {
    // The property's actual type; `None` when the window has no such property.
    Atom type = None;
    // The item size in bits, 8, 16 or 32, as the server reports it.
    int format = 0;
    // Raw item bytes, 32-bit items stored as C longs.
    std::vector<unsigned char> bytes;
};

// Reads at most 1024 four-byte units and deletes nothing. When `type` does not match, Xlib reports
// the actual type with no items, so `bytes` stays empty.
std::optional<Property> read_property(Display* display, Window window, Atom name, Atom type) {
    Property property;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, name, 0, 1024, False, type, &property.type, &property.format, &count, &left,
                           &data) != Success) {
        return std::nullopt;
    }
    if (property.type != None && data != nullptr) {
        // Xlib hands format-32 items back as `long`, 8 bytes each on LP64, not 4.
        const std::size_t item = property.format == 32 ? sizeof(long) : static_cast<std::size_t>(property.format) / 8;
        property.bytes.assign(data, data + count * item);
    }
    if (data != nullptr) XFree(data);
    return property;
}

// A window property's 32-bit values; nothing when the window has no such property.
std::expected<std::optional<std::vector<long>>, std::string> cardinals(Display* display, Window window,
                                                                       const char* name, Atom type) {
    const auto property = read_property(display, window, XInternAtom(display, name, False), type);
    if (!property) {
        return std::unexpected(fault_text(display, "could not read " + std::string(name) + " of " + window_name(window)));
    }
    // An absent property is not an error: the caller decides what absence means.
    if (property->type == None) return std::nullopt;
    // A wrong type or item size is an error rather than nothing, so a malformed property is not
    // read as absent.
    if (property->type != type || property->format != 32) {
        return std::unexpected(std::string(name) + " of " + window_name(window) + " is not a list of 32-bit values");
    }
    std::vector<long> values(property->bytes.size() / sizeof(long));
    std::memcpy(values.data(), property->bytes.data(), values.size() * sizeof(long));
    return values;
}

// The shadow margins (left, right, top, bottom) a decorated window keeps round its page.
std::expected<std::array<int, 4>, std::string> frame_margins(Display* display, Window window) {
    // Gives the margins as left, right, top, bottom, the order `_GTK_FRAME_EXTENTS` uses.
    if (connection_lost(display)) return std::unexpected(fault_text(display, ""));
    const auto extents = cardinals(display, window, "_GTK_FRAME_EXTENTS", XA_CARDINAL);
    if (!extents) return std::unexpected(extents.error());
    // Missing extents count as zero margins only when the window manager does not list
    // `_GTK_FRAME_EXTENTS` in the root's `_NET_SUPPORTED`.
    if (!*extents) {
        // Absent is no margins, unless the window manager reads them from there: then they went missing.
        const auto supported = cardinals(display, DefaultRootWindow(display), "_NET_SUPPORTED", XA_ATOM);
        if (!supported) return std::unexpected(supported.error());
        const long wanted = static_cast<long>(XInternAtom(display, "_GTK_FRAME_EXTENTS", False));
        // Atoms in `_NET_SUPPORTED` come back as longs, so the wanted atom is compared as a long.
        if (*supported && std::ranges::find(**supported, wanted) != (*supported)->end()) {
            return std::unexpected(window_name(window) + " has no _GTK_FRAME_EXTENTS, which its window manager reads");
        }
        return std::array<int, 4>{};
    }
    // Any count other than four is rejected rather than padded or cut.
    if ((*extents)->size() != 4) {
        return std::unexpected("_GTK_FRAME_EXTENTS of " + window_name(window) + " holds " +
                               std::to_string((*extents)->size()) + " values, not 4");
    }
    std::array<int, 4> m{};
    for (int i = 0; i < 4; ++i) m[i] = static_cast<int>((**extents)[i]);
    return m;
}

}  // namespace

// Takes a picture of the desktop, calls `launch`, then looks every 4 ms. Looks made before the
// titled window shows are dropped. From its first showing it records a Frame per look for `span`,
// or until the window goes or `running` turns false, and always stops after 120 s. An X error
// other than BadWindow ends the watch with its text.
std::expected<std::vector<Frame>, std::string> watch_window_appear(
    const std::string& display_name, std::string_view title, const std::function<void()>& launch,
    const std::function<bool()>& running, std::chrono::milliseconds span, const Judge& judge) {
    std::vector<Frame> frames;
    // A connection of its own, so faults on it are kept apart from WindowLooks' connection.
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) return std::unexpected("the watcher could not open the display " + display_name);
    // The error handler is swapped for the watch and restored by `finish`. The registry entry is
    // forgotten only after the close.
    const auto previous_handler = XSetErrorHandler(&note_x_error);
    const auto finish = [&] {
        XCloseDisplay(display);
        forget_connection(display);
        XSetErrorHandler(previous_handler);
    };
    // A window may be gone by the time the watcher asks for its name or size; any other X error
    // ends the watch with its text.
    const auto x_error = [&]() -> std::optional<std::string> {
        // BadWindow is dropped, since a window may vanish between the search and the reads.
        const auto fault = take_x_fault(display);
        if (!fault || fault->code == BadWindow) return std::nullopt;
        return "X error while watching the screen: " + fault->text;
    };
    const Window root = DefaultRootWindow(display);
    // Kept in an optional so it can be reset while the display is still open: its destructor
    // detaches through the connection.
    std::optional<ScreenGrabber> grabber(std::in_place, display);
    const int screen_width = grabber->width(), screen_height = grabber->height();
    // The desktop as it is before the window comes: what the window is seen against.
    XImage* desktop_image = grabber->grab();
    if (desktop_image == nullptr) {
        const std::string why = x_error().value_or("");
        grabber.reset();
        finish();
        return std::unexpected("the watcher could not look at the desktop" + (why.empty() ? "" : ": " + why));
    }
    const Picture desktop = ImagePixels(desktop_image).picture(0, 0, screen_width, screen_height);
    launch();

    Window window = 0;
    std::optional<Clock::time_point> first_seen;
    std::optional<std::string> failed;
    // A hard cap whatever `span` is, so a window that never shows cannot stall the test.
    const auto give_up = Clock::now() + 120s;
    // The screen changes at most some 60 times a second: a look every 4 ms sees each of its frames
    // several times over, and leaves the processors to the program watched.
    constexpr auto look_interval = 4ms;
    // Before the first showing only `give_up` limits the loop. After it the watch lasts `span`
    // from that moment.
    while (Clock::now() < give_up && (!first_seen || Clock::now() < *first_seen + span)) {
        const auto look_started = Clock::now();
        if ((failed = x_error())) break;
        // Sleeps 1 ms and reports whether the program still runs. Each wait ends the watch once it
        // has exited.
        const auto pause = [&] {
            std::this_thread::sleep_for(1ms);
            return running();
        };
        // Searched again on each look until found, since the window may not exist yet.
        if (window == 0) window = find_titled(display, root, title);
        XWindowAttributes attributes{};
        // A window that is gone is searched for again; once seen, its going ends the watch.
        const bool exists = window != 0 && XGetWindowAttributes(display, window, &attributes) != 0;
        std::optional<std::array<int, 4>> margins;
        // Margins are read only for a mapped, viewable window. Without margins the look is
        // skipped.
        if (exists && attributes.map_state == IsViewable) {
            auto read = frame_margins(display, window);
            if (read) {
                margins = *read;
            } else if (XGetWindowAttributes(display, window, &attributes) != 0) {
                failed = "the watcher could not read the window's margins: " + read.error();
                break;
            }
        }
        // Once the window has been seen, its unmapping or going ends the watch. Before that, a
        // vanished id is forgotten so that the search runs again.
        if (!margins) {
            if (window != 0 && first_seen) break;
            if (window != 0 && !exists) window = 0;
            if (!pause()) break;
            continue;
        }
        int x = 0, y = 0;
        Window child = 0;
        // The root position of the window's origin. Adding the left and top margins moves it to
        // the page's corner.
        XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
        const auto [left, right, top, bottom] = *margins;
        x += left;
        y += top;
        const int width = attributes.width - (left + right);
        const int height = attributes.height - (top + bottom);
        // The page clipped to the screen. With nothing left on the screen, the look waits.
        const int x0 = std::max(x, 0), y0 = std::max(y, 0);
        const int x1 = std::min(x + width, screen_width), y1 = std::min(y + height, screen_height);
        if (x1 <= x0 || y1 <= y0) {
            if (!pause()) break;
            continue;
        }
        XImage* grabbed = grabber->grab();
        // A refused grab retries at once, without the 1 ms pause.
        if (grabbed == nullptr) continue;
        const ImagePixels image(grabbed);
        // Seen once its page stands out from the desktop anywhere on the screen.
        long changed = 0, sampled = 0;
        // Samples every 4th pixel both ways and counts grey changes above 12 against the desktop.
        for (int row = y0; row < y1; row += 4) {
            for (int column = x0; column < x1; column += 4) {
                ++sampled;
                changed += std::abs(image.grey(column, row) - desktop.grey_at(column, row)) > 12;
            }
        }
        // Seen once at least 1 sample in 50 changed. For example, a 780 × 520 page gives 195 × 130
        // = 25350 samples and needs at least 507 changed.
        if (!first_seen && changed * 50 < sampled) {
            if (!pause()) break;
            continue;
        }
        if (!first_seen) first_seen = Clock::now();
        Frame frame{Clock::now(), x, y, width, height, true, 0, {}};
        // True only when no clipping took place, that is, the whole page is on the screen.
        const bool whole = x0 == x && y0 == y && x1 == x + width && y1 == y + height;
        if (!whole) {
            frame.fault = "partly off the screen";
        } else {
            // Just outside the page: no solid black where the desktop is not, no light border.
            for (int side = 0; side < 4 && frame.fault.empty(); ++side) {
                // Probes 2 px and 16 px outside the middle of each side (left, right, top,
                // bottom). For example, a 780 px page at x = 250 is probed on the right at 1031
                // and 1045. Probes off the screen are skipped.
                for (const int out : {2, 16}) {
                    const int px = side == 0 ? x - out : side == 1 ? x + width - 1 + out : x + width / 2;
                    const int py = side == 2 ? y - out : side == 3 ? y + height - 1 + out : y + height / 2;
                    if (px < 0 || py < 0 || px >= screen_width || py >= screen_height) continue;
                    const double seen = image.grey(px, py), behind = desktop.grey_at(px, py);
                    // Black counts only where the desktop behind is lighter than 40. A border is
                    // flagged when the probe is over 40 brighter than the desktop.
                    if (behind > 40 && seen < 6) frame.fault = "a solid black margin round the window";
                    if (seen > behind + 40) frame.fault = "a light border round the window";
                }
            }
        }
        // A page partly off the screen gets an all-zero picture of its size, and no blank, grey or
        // judge reading.
        const Picture picture = whole ? image.picture(x, y, width, height)
                                      : Picture(width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height));
        if (whole) {
            const std::uint32_t first = picture.at(0, 0);
            double sum = 0;
            long count = 0;
            // Every 2nd pixel both ways: the frame stays blank only if each sample equals the
            // top-left one, and its grey is the samples' mean.
            for (int row = 0; row < height; row += 2) {
                for (int column = 0; column < width; column += 2) {
                    if (picture.at(column, row) != first) frame.blank = false;
                    sum += picture.grey_at(column, row);
                    ++count;
                }
            }
            frame.grey = sum / static_cast<double>(count);
            // The judge runs only when the border probes found nothing, so the first fault found
            // is the one kept.
            if (frame.fault.empty() && judge) frame.fault = judge(picture);
        }
        frames.push_back(std::move(frame));
        // Paces looks 4 ms apart from each look's start. A look that took longer is followed at
        // once.
        std::this_thread::sleep_until(look_started + look_interval);
    }
    // An error from the last look of the loop is still reported.
    if (!failed) failed = x_error();
    grabber.reset();
    finish();
    if (failed) return std::unexpected(*failed);
    // Without any frame the watch failed, even when it ended without an error.
    if (frames.empty()) return std::unexpected(std::string("the window never came on the screen"));
    return frames;
}

// A compositing manager owns the selection `_NET_WM_CM_S<screen>`, so the screen counts as
// composited whenever that selection has an owner.
bool screen_is_composited(const std::string& display_name) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) return false;
    const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    const bool owned = XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != None;
    XCloseDisplay(display);
    return owned;
}

// Both handlers are process-wide. The exit handler is set for this connection only, so a lost
// connection is reported rather than ending the program.
std::expected<WindowLooks, std::string> WindowLooks::open(const std::string& display_name) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) return std::unexpected("could not open the X display " + display_name);
    XSetErrorHandler(&note_x_error);
    XSetIOErrorHandler(&note_lost_connection);
    XSetIOErrorExitHandler(display, &keep_running, nullptr);
    return WindowLooks(display);
}

WindowLooks::WindowLooks(void* display)
    : display_(display), grabber_(std::make_unique<ScreenGrabber>(x_display(display))) {}

// The moved-from object keeps a null display, so its destructor closes nothing.
WindowLooks::WindowLooks(WindowLooks&& other) noexcept
    : display_(std::exchange(other.display_, nullptr)), grabber_(std::move(other.grabber_)) {}

// The grabber goes first because its destructor still talks to the server. The connection is
// forgotten after the close, as its address may be reused.
WindowLooks::~WindowLooks() {
    if (display_ == nullptr) return;
    grabber_.reset();
    XCloseDisplay(x_display(display_));
    forget_connection(x_display(display_));
}

// The window's origin on the root and its full size, shadow margins included. Only a viewable
// window is placed.
std::expected<WindowPlace, std::string> WindowLooks::place(unsigned long window) const {
    Display* display = x_display(display_);
    if (connection_lost(display)) return std::unexpected(fault_text(display, ""));
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return std::unexpected(fault_text(display, "could not read where " + window_name(window) + " is"));
    }
    if (attributes.map_state != IsViewable) return std::unexpected(window_name(window) + " is not shown");
    int x = 0, y = 0;
    Window child = 0;
    if (XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) == False) {
        return std::unexpected(fault_text(display, "could not read where " + window_name(window) + " is"));
    }
    return WindowPlace{x, y, attributes.width, attributes.height};
}

std::expected<std::array<int, 4>, std::string> WindowLooks::margins(unsigned long window) const {
    return frame_margins(x_display(display_), window);
}

// `area` is in page coordinates, inside the margins, and defaults to the whole page. It must lie
// inside the page, and the page part must lie on the screen.
std::expected<Picture, std::string> WindowLooks::page(unsigned long window, std::optional<Area> area) const {
    Display* display = x_display(display_);
    const auto where = place(window);
    if (!where) return std::unexpected(where.error());
    const auto m = margins(window);
    if (!m) return std::unexpected(m.error());
    const auto [left, right, top, bottom] = *m;
    const Area page_area{0, 0, where->width - left - right, where->height - top - bottom};
    const Area part = area.value_or(page_area);
    if (part.width <= 0 || part.height <= 0 || part.x < 0 || part.y < 0 || part.x + part.width > page_area.width ||
        part.y + part.height > page_area.height) {
        return std::unexpected("the part " + std::to_string(part.width) + " x " + std::to_string(part.height) + " at " +
                               std::to_string(part.x) + "," + std::to_string(part.y) + " is not inside the " +
                               std::to_string(page_area.width) + " x " + std::to_string(page_area.height) + " page of " +
                               window_name(window));
    }
    // The part's screen position: window origin, then margins, then the part's offset.
    const int x = where->x + left + part.x, y = where->y + top + part.y;
    const int screen_width = DisplayWidth(display, DefaultScreen(display));
    const int screen_height = DisplayHeight(display, DefaultScreen(display));
    if (x < 0 || y < 0 || x + part.width > screen_width || y + part.height > screen_height) {
        return std::unexpected("the page of " + window_name(window) + " at " + std::to_string(x) + "," + std::to_string(y) +
                               " (" + std::to_string(part.width) + " x " + std::to_string(part.height) +
                               ") is partly off the " + std::to_string(screen_width) + " x " +
                               std::to_string(screen_height) + " screen");
    }
    // Only the part's pixels are returned, whichever grab path the grabber uses.
    auto picture = grabber_->part(x, y, part.width, part.height);
    if (!picture) return std::unexpected(fault_text(display, "could not take a picture of " + window_name(window)));
    return std::move(*picture);
}

std::expected<Picture, std::string> WindowLooks::screen() const {
    Display* display = x_display(display_);
    if (connection_lost(display)) return std::unexpected(fault_text(display, ""));
    // The whole screen, from the grabber's own screen size taken when it was made.
    auto picture = grabber_->part(0, 0, grabber_->width(), grabber_->height());
    if (!picture) return std::unexpected(fault_text(display, "could not take a picture of the screen"));
    return std::move(*picture);
}

// A window manager counts as running when the root's `_NET_SUPPORTING_WM_CHECK` holds at least one
// window.
std::expected<bool, std::string> WindowLooks::window_manager_running() const {
    Display* display = x_display(display_);
    if (connection_lost(display)) return std::unexpected(fault_text(display, ""));
    const auto check = cardinals(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (!check) return std::unexpected(check.error());
    return *check && !(*check)->empty();
}

// Searches three levels below the root, as `find_titled` does, but collects every match. A window
// counts if its `_NET_WM_NAME`, or else `WM_NAME`, equals the title and it is viewable, has a
// non-empty shape and is not fully transparent.
std::expected<std::vector<unsigned long>, std::string> WindowLooks::visible_windows(std::string_view title) const {
    Display* display = x_display(display_);
    if (connection_lost(display)) return std::unexpected(fault_text(display, ""));
    // A fault left from an earlier reading is reported first, so it is not taken for one of this
    // search.
    if (const auto earlier = take_x_fault(display)) return std::unexpected("X error before the search: " + earlier->text);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom opacity = XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False);
    std::vector<unsigned long> found;
    std::optional<std::string> failed;
    // A window that closed while it was read answers BadWindow and is left out; any other error
    // ends the search.
    const auto vanished = [&] {
        // Takes the fault after each read. BadWindow only skips that window, while any other code
        // stops the search through `failed`.
        const auto fault = take_x_fault(display);
        if (fault && fault->code != BadWindow) failed = "X error while searching the windows: " + fault->text;
        return fault.has_value();
    };
    const auto titled = [&](Window window) {
        auto name = read_property(display, window, net_name, utf8);
        // Falls back to `WM_NAME` of any type when the window has no `_NET_WM_NAME`.
        if (name && name->type == None) name = read_property(display, window, XA_WM_NAME, AnyPropertyType);
        // Only 8-bit text is compared, byte for byte with the title.
        return name && name->type != None && name->format == 8 &&
               std::string_view(reinterpret_cast<const char*>(name->bytes.data()), name->bytes.size()) == title;
    };
    const auto visible = [&](Window window) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) return false;
        int bounding = 0, clip = 0, bx = 0, by = 0, cx = 0, cy = 0;
        unsigned bw = 0, bh = 0, cw = 0, ch = 0;
        if (XShapeQueryExtents(display, window, &bounding, &bx, &by, &bw, &bh, &clip, &cx, &cy, &cw, &ch) == 0) return false;
        // A window shaped to nothing has zero-sized bounding extents and is not shown.
        if (bw == 0 || bh == 0) return false;
        const auto shown = read_property(display, window, opacity, XA_CARDINAL);
        if (!shown) return false;
        // With no usable opacity property the window counts as fully shown.
        if (shown->type != XA_CARDINAL || shown->format != 32 || shown->bytes.size() < sizeof(long)) return true;
        long value = 0;
        std::memcpy(&value, shown->bytes.data(), sizeof value);
        // An opacity of 0 is fully transparent; any other value counts as shown.
        return value != 0;
    };
    const std::function<void(Window, int)> search = [&](Window under, int depth) {
        Window root_return = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, under, &root_return, &parent, &children, &count) == 0) {
            vanished();
            return;
        }
        for (unsigned int i = 0; i < count && !failed; ++i) {
            const Window child = children[i];
            const bool match = titled(child);
            // A child that vanished while its name was read is skipped, its subtree included.
            if (vanished()) continue;
            if (match) {
                const bool seen = visible(child);
                if (vanished()) continue;
                if (seen) found.push_back(child);
            }
            // The descent goes on whether or not the child matched, since frames and clients may
            // both carry the title.
            if (depth < 2) search(child, depth + 1);
        }
        if (children != nullptr) XFree(children);
    };
    search(DefaultRootWindow(display), 0);
    // A loss during the search outweighs the partial list.
    if (connection_lost(display)) return std::unexpected(fault_text(display, ""));
    if (failed) return std::unexpected(*failed);
    return found;
}

}  // namespace molvex::e2e
