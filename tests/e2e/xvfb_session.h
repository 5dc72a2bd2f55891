// What the end-to-end tests share: child processes with their output in files, command-line
// tools run through the shell, and a virtual display of their own (Xvfb, or weston's headless
// Wayland compositor), so that they need no display on the machine that runs them.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "screen_watch.h"
#include "wayland_watch.h"

extern char** environ;

namespace molvex::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A child process; standard output and error go to <output>.out and <output>.err. Ended with its
// group at the end: asked first, so that what it made on the way (a bus's socket in /tmp, the X
// server's socket and lock) goes with it, then killed.
class Child {
public:
    // env_changes: "NAME=VALUE" sets, "NAME" alone unsets.
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env_changes, const fs::path& output,
          int keep_fd = -1) {
        std::vector<std::string> env;
        for (char** entry = environ; *entry; ++entry) env.emplace_back(*entry);
        for (const auto& change : env_changes) {
            const std::string name = change.substr(0, change.find('='));
            std::erase_if(env, [&](const std::string& e) { return e.starts_with(name + "="); });
            if (change.find('=') != std::string::npos) env.push_back(change);
        }
        std::vector<char*> args, vars;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        for (const auto& v : env) vars.push_back(const_cast<char*>(v.c_str()));
        args.push_back(nullptr);
        vars.push_back(nullptr);

        pid_ = ::fork();
        if (pid_ == 0) {
            // A group of its own, so that what it starts in turn ends with it.
            ::setpgid(0, 0);
            const int out = ::open((output.string() + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open((output.string() + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            for (int fd = 3; fd < 1024; ++fd) {
                if (fd != keep_fd) ::close(fd);
            }
            ::execve(args[0], args.data(), vars.data());
            ::_exit(127);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGTERM);
        wait_for_exit(2s);
        for (const auto until = Clock::now() + 1s; ::kill(-pid_, 0) == 0 && Clock::now() < until;) {
            std::this_thread::sleep_for(10ms);
        }
        ::kill(-pid_, SIGKILL);
        if (running()) wait_for_exit(5s);
    }

    bool running() { return pid_ > 0 && !status_ && !reap(0); }

    // The exit status once it ended within the limit; -signal when a signal ended it.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (!status_ && !reap(0) && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
        return status_;
    }

private:
    bool reap(int flags) {
        int raw = 0;
        if (::waitpid(pid_, &raw, flags | WNOHANG) != pid_) return false;
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
        return true;
    }

    pid_t pid_ = -1;
    std::optional<int> status_;
};

// A command line's exit status and standard output.
struct ToolRun {
    int status = -1;
    std::string output;
};

// A reading of the screen that could not be taken ends the test with what went wrong, so that no
// stand-in value can satisfy a check; GoogleTest reports it as the test's failure.
struct ReadingFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void reading_failed(const std::string& what) { throw ReadingFailed(what); }

inline ToolRun run_tool(const std::string& command) {
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    const int raw = ::pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// The desktop a test runs on: a bare X server, or one with a window manager, composited or not;
// or weston's Wayland desktop.
enum class Desktop { bare, mutter, xfwm4, openbox, openbox_picom, weston };

struct ScreenSize {
    int width = 1280;
    int height = 800;
};

// An Xvfb server on a display number it picks itself, with the desktop's window manager (and
// compositor) on it, or a weston; ended with the object.
class VirtualDisplay {
public:
    VirtualDisplay() = default;
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay() {
        compositor_.reset();
        if (!wayland_.runtime_dir.empty()) fs::remove_all(wayland_.runtime_dir);
    }

    // Logs go to <artifacts>/xvfb.out and .err, and wm.*, compositor.*.
    void start(const fs::path& artifacts, Desktop desktop = Desktop::mutter, ScreenSize screen = {}) {
        artifacts_ = artifacts;
        if (desktop == Desktop::weston) return start_weston(artifacts, screen);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        xvfb_.emplace(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                               std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x24",
                                               "-nolisten", "tcp"},
                      std::vector<std::string>{}, artifacts / "xvfb", fds[1]);
        ::close(fds[1]);
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        for (char c = 0; number.empty() || c != '\n';) {
            ASSERT_GT(::poll(&ready, 1, 10'000), 0) << "Xvfb did not report its display";
            ASSERT_EQ(::read(fds[0], &c, 1), 1) << "Xvfb ended: " << read_text(artifacts / "xvfb.err");
            if (c >= '0' && c <= '9') number += c;
        }
        ::close(fds[0]);
        name_ = ":" + number;
        // A server that ended a moment ago with this number may still hold its socket: nothing is
        // started on the display before it answers. The screen is read over this connection.
        for (const auto until = Clock::now() + 30s;; std::this_thread::sleep_for(100ms)) {
            auto opened = WindowLooks::open(name_);
            if (opened) {
                looks_.emplace(std::move(*opened));
                break;
            }
            ASSERT_LT(Clock::now(), until) << opened.error() << ": " << read_text(artifacts / "xvfb.err");
        }
        const std::vector<std::string> env = {"DISPLAY=" + name_, "WAYLAND_DISPLAY"};
        std::vector<std::string> wm_command;
        switch (desktop) {
            case Desktop::bare:
                hold_still();
                return;
            case Desktop::mutter:
                // GNOME's window manager in X11 mode, compositing; it wants a session bus.
                wm_command = {"/usr/bin/dbus-run-session", "--", "/usr/bin/mutter", "--x11", "--replace", "--sm-disable"};
                break;
            case Desktop::xfwm4:
                // Xfce's, with its compositor; it reads its settings over a session bus.
                wm_command = {"/usr/bin/dbus-run-session", "--", "/usr/bin/xfwm4", "--compositor=on"};
                break;
            case Desktop::openbox:
            case Desktop::openbox_picom:
                wm_command = {"/usr/bin/openbox", "--sm-disable"};
                break;
            case Desktop::weston:
                return;
        }
        // Now and then, with other tests' servers starting and ending beside it, mutter cannot open
        // a display that answers every other client ("Unable to open display"). A window manager
        // that ends before it took the screen is started again, twice at most; each start keeps
        // its own log (wm, wm-2, wm-3).
        const auto until = Clock::now() + 60s;
        std::string log = "wm";
        wm_.emplace(wm_command, env, artifacts / log);
        // A window manager announces itself on the root window.
        for (int start = 1; !window_manager_running();) {
            if (!wm_->running()) {
                ASSERT_LT(start, 3) << "the window manager ended: " << read_text(artifacts / (log + ".err"));
                log = "wm-" + std::to_string(++start);
                wm_.emplace(wm_command, env, artifacts / log);
            }
            ASSERT_LT(Clock::now(), until) << "the window manager never took the screen: "
                                           << read_text(artifacts / (log + ".err"));
            std::this_thread::sleep_for(100ms);
        }
        const std::uint64_t uncomposited = screen_digest();
        if (desktop == Desktop::openbox_picom) {
            compositor_.emplace(std::vector<std::string>{"/usr/bin/picom", "--backend", "xrender"}, env,
                                artifacts / "compositor");
        }
        if (desktop == Desktop::mutter || desktop == Desktop::xfwm4 || desktop == Desktop::openbox_picom) {
            while (!composited()) {
                ASSERT_LT(Clock::now(), until) << "the screen never became composited";
                std::this_thread::sleep_for(100ms);
            }
        }
        // picom paints the desktop over the server's own background a while after it took the
        // screen, on a loaded machine long enough to pass for a screen holding still. So does
        // mutter, whose desktop is a gradient over the server's plain black.
        while (desktop == Desktop::openbox_picom && screen_digest() == uncomposited) {
            ASSERT_LT(Clock::now(), until) << "picom never painted the desktop";
            std::this_thread::sleep_for(100ms);
        }
        while (desktop == Desktop::mutter && one_colour(picture("root"))) {
            ASSERT_LT(Clock::now(), until) << "mutter never painted the desktop";
            std::this_thread::sleep_for(100ms);
        }
        // The desktop's background is drawn: windows are judged against it.
        hold_still();
    }

    // Waits until the screen shows the desktop alone again as it did once started: the last
    // window gone, with its closing animation.
    void settle() const {
        if (on_wayland()) return settle_wayland();
        for (const auto until = Clock::now() + 30s; screen_digest() != empty_desktop_->digest();) {
            if (Clock::now() > until) {
                keep(*empty_desktop_, artifacts_ / "desktop-empty.png");
                keep(picture("root"), artifacts_ / "desktop-unsettled.png");
                reading_failed("the desktop of display " + name_ + " never came back to its empty picture, see " +
                               (artifacts_ / "desktop-unsettled.png").string());
            }
            std::this_thread::sleep_for(100ms);
        }
    }

    // Whether the screen shows the page of a window the X server has visible: most of its pixels
    // unlike the empty desktop's there. A compositing manager draws the window some time after it
    // was mapped or made opaque, on a busy machine seconds later.
    bool shows_page(const std::string& window) const {
        const Picture page = picture(window);
        const WindowPlace where = place(window);
        const auto m = margins(window);
        const Picture behind = empty_desktop_->part(where.x + m[0], where.y + m[2], page.width(), page.height());
        return *page.pixels_apart(behind, 0.1) * 2 > static_cast<long>(page.width()) * page.height();
    }

    bool composited() const { return screen_is_composited(name_); }

    // ":N" once started; on weston, its socket's name.
    const std::string& name() const { return name_; }

    bool on_wayland() const { return !wayland_.socket.empty(); }

    // The environment changes ("NAME=VALUE" sets, "NAME" unsets) that put a program on this desktop.
    std::vector<std::string> environment() const {
        if (on_wayland()) {
            return {"GDK_BACKEND=wayland", "WAYLAND_DISPLAY=" + wayland_.socket,
                    "XDG_RUNTIME_DIR=" + wayland_.runtime_dir.string(), "DISPLAY"};
        }
        return {"DISPLAY=" + name_, "WAYLAND_DISPLAY"};
    }

    // What the screen shows of the window titled `title` from the moment it appears: on X as
    // watch_window_appear sees it; on weston, whatever window comes.
    std::expected<std::vector<Frame>, std::string> watch_appear(std::string_view title, const std::function<void()>& launch,
                                                                const std::function<bool()>& running,
                                                                std::chrono::milliseconds span, const Judge& judge) const {
        if (on_wayland()) return watch_window_appear_on_wayland(wayland_, launch, running, span, judge);
        return watch_window_appear(name_, title, launch, running, span, judge);
    }

    // The command run with this display.
    std::string on_display(const std::string& command) const {
        if (on_wayland()) {
            return "env -u DISPLAY GDK_BACKEND=wayland WAYLAND_DISPLAY=" + wayland_.socket +
                   " XDG_RUNTIME_DIR=" + wayland_.runtime_dir.string() + " " + command;
        }
        return "DISPLAY=" + name_ + " " + command;
    }

    // Ids of the windows titled `title` that a person can see, one a line: a window mapped while
    // it waits for its page has an empty shape or is fully transparent.
    std::string visible_windows(std::string_view title) const {
        const auto found = looks().visible_windows(title);
        if (!found) reading_failed("could not search the windows of display " + name_ + ": " + found.error());
        std::string ids;
        for (const unsigned long id : *found) ids += std::to_string(id) + "\n";
        return ids;
    }

    std::string visible_setup_windows() const { return visible_windows("Molvex Setup"); }

    // Where the window is on the screen and how large, shadow margins included.
    WindowPlace place(const std::string& window) const {
        auto where = looks().place(window_id(window));
        if (!where) reading_failed(where.error());
        return *where;
    }

    // The shadow margins round a decorated window's page: left, right, top, bottom.
    std::array<int, 4> margins(const std::string& window) const {
        const auto m = looks().margins(window_id(window));
        if (!m) reading_failed(m.error());
        return *m;
    }

    // xdotool's words for moving the pointer to a point of the window's page.
    std::string pointer_to(const std::string& window, int x, int y) const {
        const auto m = margins(window);
        return "mousemove --window " + window + " " + std::to_string(x + m[0]) + " " + std::to_string(y + m[2]);
    }

    // The window's page as the screen shows it, or the part `area` of it; the whole screen for "root".
    Picture picture(const std::string& window, std::optional<Area> area = {}) const {
        auto shown = window == "root" ? looks().screen() : looks().page(window_id(window), area);
        if (!shown) reading_failed(shown.error());
        return std::move(*shown);
    }

    // A digest of the page's pixels (or of the part `area` of it), or of the whole screen's for "root".
    std::uint64_t digest(const std::string& window, std::optional<Area> area = {}) const {
        return picture(window, area).digest();
    }

    // The grey level (0..255, rounded down) of one pixel of the window's page.
    int grey(const std::string& window, int x, int y) const {
        return static_cast<int>(picture(window, Area{x, y, 1, 1}).luma_at(0, 0));
    }

    // Keeps a PNG of the window's page, or of the whole screen for "root".
    void screenshot(const std::string& window, const fs::path& file) const { keep(picture(window), file); }

    static void keep(const Picture& shown, const fs::path& file) {
        if (const auto written = write_png(shown, file); !written) {
            reading_failed("could not keep a picture as " + file.string() + ": " + written.error());
        }
    }

private:
    // weston with its desktop shell on a headless output that its GL renderer draws; the
    // screenshooter needs its debug protocol. Its runtime folder is short-named in /tmp: a socket's
    // path has room for 108 bytes. The desktop is one colour that no page shares, and without the
    // panel and its clock nothing on it changes by itself.
    void start_weston(const fs::path& artifacts, ScreenSize screen) {
        char folder[] = "/tmp/molvex-wayland-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr) << "no runtime folder for weston";
        wayland_ = {folder, "wayland-molvex", 0x00c000};
        const fs::path config = wayland_.runtime_dir / "weston.ini";
        std::ofstream(config) << "[shell]\nbackground-color=0xff00c000\npanel-position=none\nlocking=false\n";
        compositor_.emplace(std::vector<std::string>{"/usr/bin/weston", "--backend=headless-backend.so", "--use-gl",
                                                     "--width=" + std::to_string(screen.width),
                                                     "--height=" + std::to_string(screen.height),
                                                     "--socket=" + wayland_.socket, "--idle-time=0", "--debug",
                                                     "--config=" + config.string()},
                            std::vector<std::string>{"XDG_RUNTIME_DIR=" + wayland_.runtime_dir.string(), "DISPLAY",
                                                     "WAYLAND_DISPLAY"},
                            artifacts / "compositor");
        name_ = wayland_.socket;
        // Ready once its screenshooter answers.
        for (const auto until = Clock::now() + 60s;; std::this_thread::sleep_for(100ms)) {
            ASSERT_TRUE(compositor_->running()) << "weston ended: " << read_text(artifacts / "compositor.err");
            if (fs::exists(wayland_.runtime_dir / wayland_.socket) && wayland_screenshot(wayland_)) break;
            ASSERT_LT(Clock::now(), until) << "weston never answered: " << read_text(artifacts / "compositor.err");
        }
        // Its shell fades the desktop in.
        for (const auto until = Clock::now() + 30s; !shows_desktop_alone();) {
            ASSERT_LT(Clock::now(), until) << "weston's desktop never came out in its colour";
            std::this_thread::sleep_for(100ms);
        }
    }

    // Every point in the desktop's colour.
    bool shows_desktop_alone() const {
        auto shown = wayland_screenshot(wayland_);
        if (!shown) reading_failed(shown.error());
        for (int y = 0; y < shown->height(); ++y) {
            for (int x = 0; x < shown->width(); ++x) {
                if (shown->at(x, y) != wayland_.desktop_colour) return false;
            }
        }
        return true;
    }

    void settle_wayland() const {
        for (const auto until = Clock::now() + 30s; !shows_desktop_alone();) {
            if (Clock::now() > until) reading_failed("weston's desktop never came back to its colour alone");
            std::this_thread::sleep_for(100ms);
        }
    }

    // The screen over the connection held since the server answered; only X screens are read so.
    const WindowLooks& looks() const {
        if (!looks_) reading_failed("no X screen to read on " + name_);
        return *looks_;
    }

    static unsigned long window_id(const std::string& window) {
        char* end = nullptr;
        const unsigned long id = std::strtoul(window.c_str(), &end, 10);
        if (window.empty() || *end != '\0' || id == 0) reading_failed("\"" + window + "\" is no window id");
        return id;
    }

    std::uint64_t screen_digest() const { return digest("root"); }

    static bool one_colour(const Picture& shown) {
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (shown.at(x, y) != shown.at(0, 0)) return false;
            }
        }
        return true;
    }

    bool window_manager_running() const {
        const auto running = looks().window_manager_running();
        if (!running) reading_failed("could not ask display " + name_ + " for its window manager: " + running.error());
        return *running;
    }

    // Keeps the screen once it holds still as the empty desktop: unchanged for a second, since on
    // a busy machine a window manager that took the screen was seen painting its desktop more than
    // 300 ms later.
    void hold_still() {
        Picture before = picture("root");
        for (const auto until = Clock::now() + 30s;;) {
            std::this_thread::sleep_for(1s);
            Picture now = picture("root");
            if (now == before) break;
            if (Clock::now() > until) {
                reading_failed("the desktop of display " + name_ + " never held still for a second");
            }
            before = std::move(now);
        }
        empty_desktop_.emplace(std::move(before));
    }

    WaylandScreen wayland_;
    fs::path artifacts_;
    std::optional<Picture> empty_desktop_;  // the X screen once started
    std::optional<Child> xvfb_;
    std::optional<WindowLooks> looks_;  // closed before the server ends
    std::optional<Child> wm_;
    std::optional<Child> compositor_;
    std::string name_;
};

}  // namespace molvex::e2e
