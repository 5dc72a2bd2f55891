/*
 * Watches a headless weston screen from outside, since a Wayland client cannot read other windows.
 * run_screenshooter runs weston-screenshooter in a child process, and wayland_screenshot reads the
 * PNG it leaves in the runtime folder's shots directory. window_on_desktop takes the bounding box
 * of every pixel that is neither the desktop colour nor a shade of it.
 * watch_window_appear_on_wayland calls launch, then repeatedly screenshots, locates the box,
 * copies it into a Picture and judges it, yielding one Frame per look.
 */
#include "wayland_watch.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace molvex::e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// Runs the screenshooter in `folder`, where it writes its picture; its exit status, or -1.
int run_screenshooter(const WaylandScreen& screen, const fs::path& folder) {
    // The child sends stdin and stdout to /dev/null and stderr into the folder's
    // screenshooter.err, and changes into the folder so the picture lands there. It exits 126 if
    // chdir fails and 127 if exec fails; timeout stops a screenshooter that hangs after 10 s.
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        const int err = ::open((folder / "screenshooter.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(err, 2);
        ::setenv("XDG_RUNTIME_DIR", screen.runtime_dir.c_str(), 1);
        ::setenv("WAYLAND_DISPLAY", screen.socket.c_str(), 1);
        ::execlp("timeout", "timeout", "10", "weston-screenshooter", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int raw = 0;
    // An exit by signal, or a failed wait, counts as -1, so the caller treats it as a failure like
    // any nonzero status.
    if (::waitpid(pid, &raw, 0) != pid) return -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The desktop's colour, or a shade of it between a quarter and all of its brightness: what a
// window's shadow leaves of it.
bool desktop_or_shaded(std::uint32_t pixel, std::uint32_t desktop) {
    const double p[3] = {double((pixel >> 16) & 0xff), double((pixel >> 8) & 0xff), double(pixel & 0xff)};
    const double d[3] = {double((desktop >> 16) & 0xff), double((desktop >> 8) & 0xff), double(desktop & 0xff)};
    // Projects the pixel onto the desktop colour. With desktop (64,64,64) and pixel (32,32,32),
    // share is 0.5 and each channel equals share times desktop, so it is shade; pixel (64,64,80)
    // gives share 1.083, above 1.02, so it is window.
    const double share = (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (share < 0.25 || share > 1.02) return false;
    for (int c = 0; c < 3; ++c) {
        // A pixel must also lie close to the scaled colour in every channel, so a hue shift is
        // never mistaken for shadow.
        if (std::abs(p[c] - share * d[c]) > 6) return false;
    }
    return true;
}

}  // namespace

std::expected<Picture, std::string> wayland_screenshot(const WaylandScreen& screen) {
    const fs::path folder = screen.runtime_dir / "shots";
    std::error_code ignored;
    // Clearing the folder before each shot leaves only this shot's PNG to be found; a failed
    // removal is ignored.
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    const int status = run_screenshooter(screen, folder);
    std::optional<fs::path> written;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".png") written = entry.path();
    }
    if (status != 0 || !written) {
        std::ifstream err(folder / "screenshooter.err");
        return std::unexpected("weston-screenshooter failed (status " + std::to_string(status) + "): " +
                               std::string(std::istreambuf_iterator<char>(err), {}));
    }
    auto picture = read_png(*written);
    if (!picture) return std::unexpected("the screenshooter's picture could not be read: " + picture.error());
    return std::move(*picture);
}

ScreenBox window_on_desktop(const Picture& screen, std::uint32_t desktop_colour) {
    // Starting with left at the width and right at -1 lets the first non-desktop pixel set all
    // four bounds; right still below 0 means no such pixel.
    int left = screen.width(), top = screen.height(), right = -1, bottom = -1;
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            if (desktop_or_shaded(screen.at(x, y), desktop_colour)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    // The bounds are inclusive, hence the +1 on width and height.
    return {left, top, right - left + 1, bottom - top + 1};
}

std::expected<std::vector<Frame>, std::string> watch_window_appear_on_wayland(const WaylandScreen& screen,
                                                                              const std::function<void()>& launch,
                                                                              const std::function<bool()>& running,
                                                                              std::chrono::milliseconds span,
                                                                              const Judge& judge) {
    std::vector<Frame> frames;
    launch();
    std::optional<Clock::time_point> first_seen;
    // Looking stops after 120 s overall, after span past the first sighting, or as soon as the
    // program stops running.
    for (const auto give_up = Clock::now() + 120s;
         Clock::now() < give_up && (!first_seen || Clock::now() < *first_seen + span) && running();) {
        auto shown = wayland_screenshot(screen);
        if (!shown) return std::unexpected(shown.error());
        const auto at = Clock::now();
        const ScreenBox box = window_on_desktop(*shown, screen.desktop_colour);
        // A few points that differ are not yet a window.
        if (box.width < 16 || box.height < 16) {
            // Once seen, a window that no longer stands out from the desktop ends the watch with
            // an error rather than a gap.
            if (first_seen) return std::unexpected(std::string("the window left the screen"));
            continue;
        }
        if (!first_seen) first_seen = at;
        // blank starts true, and any pixel that differs from the box's first pixel clears it.
        Frame frame{at, box.x, box.y, box.width, box.height, true, 0, {}};
        // A box touching any screen edge may be cut off, so it is marked partly off the screen and
        // the judge is skipped.
        if (box.x == 0 || box.y == 0 || box.x + box.width == shown->width() || box.y + box.height == shown->height()) {
            frame.fault = "partly off the screen";
        }
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(box.width) * box.height);
        double sum = 0;
        for (int y = 0; y < box.height; ++y) {
            for (int x = 0; x < box.width; ++x) {
                const std::uint32_t pixel = shown->at(box.x + x, box.y + y);
                pixels[static_cast<std::size_t>(y) * box.width + x] = pixel;
                frame.blank = frame.blank && pixel == pixels[0];
            }
        }
        const Picture page(box.width, box.height, std::move(pixels));
        for (int y = 0; y < box.height; ++y) {
            for (int x = 0; x < box.width; ++x) sum += page.grey_at(x, y);
        }
        frame.grey = sum / (static_cast<double>(box.width) * box.height);
        if (frame.fault.empty() && judge) frame.fault = judge(page);
        frames.push_back(std::move(frame));
    }
    // Reached when the loop ends without any look that showed a window.
    if (frames.empty()) return std::unexpected(std::string("the window never came on the screen"));
    return frames;
}

}  // namespace molvex::e2e
