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
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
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

// A child process; standard output and error go to <output>.out and <output>.err. Killed if
// still running at the end.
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
        if (pid_ > 0) ::kill(-pid_, SIGKILL);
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
        // started on the display before it answers.
        for (const auto until = Clock::now() + 30s; run_tool(on_display("timeout 10 xdpyinfo >/dev/null 2>&1")).status != 0;) {
            ASSERT_LT(Clock::now(), until) << "display " << name_ << " never answered: " << read_text(artifacts / "xvfb.err");
            std::this_thread::sleep_for(100ms);
        }
        const std::vector<std::string> env = {"DISPLAY=" + name_, "WAYLAND_DISPLAY"};
        std::vector<std::string> wm_command;
        switch (desktop) {
            case Desktop::bare:
                empty_desktop_ = hold_still();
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
        for (int start = 1; run_tool(on_display("timeout 10 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null"))
                                .output.find("window id") == std::string::npos;) {
            if (!wm_->running()) {
                ASSERT_LT(start, 3) << "the window manager ended: " << read_text(artifacts / (log + ".err"));
                log = "wm-" + std::to_string(++start);
                wm_.emplace(wm_command, env, artifacts / log);
            }
            ASSERT_LT(Clock::now(), until) << "the window manager never took the screen: "
                                           << read_text(artifacts / (log + ".err"));
            std::this_thread::sleep_for(100ms);
        }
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
        // The desktop's background is drawn: windows are judged against it.
        empty_desktop_ = hold_still();
    }

    // Waits until the screen shows the desktop alone again as it did once started: the last
    // window gone, with its closing animation.
    void settle() const {
        if (on_wayland()) return settle_wayland();
        for (const auto until = Clock::now() + 30s; picture("root") != empty_desktop_;) {
            if (Clock::now() > until) reading_failed("the desktop of display " + name_ + " never came back to its empty picture");
            std::this_thread::sleep_for(100ms);
        }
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

    // Ids of the windows titled "Molvex Setup" that a person can see, one a line: a window mapped
    // while it waits for its page has an empty shape or is fully transparent.
    std::string visible_setup_windows() const {
        // xdotool's search ends with 1 when it finds nothing, and with 1 too when it could not search,
        // saying why; anything else is a search that failed. A window that closes while the search
        // reads it ends the search with BadWindow: that search is asked again, a few times at most.
        const ToolRun run = run_tool(on_display(
            "sh -c 'e=$(mktemp); n=0; while :; do ids=$(timeout 10 xdotool search --onlyvisible --name \"^Molvex Setup$\" 2>$e); "
            "s=$?; [ $n -lt 5 ] && grep -q BadWindow $e || break; n=$((n+1)); done; "
            "[ $s -eq 0 ] || { [ $s -eq 1 ] && [ ! -s $e ]; } || { head -c 300 $e; rm -f $e; exit 3; }; rm -f $e; "
            "for w in $ids; do timeout 10 xwininfo -shape -id $w | grep -q \"shape extents:  0x0\" && continue; "
            "timeout 10 xprop -id $w _NET_WM_WINDOW_OPACITY | grep -q \"= 0$\" && continue; echo $w; done'"));
        if (run.status != 0) {
            reading_failed("xdotool could not search the windows of display " + name_ + ": " + run.output);
        }
        return run.output;
    }

    // The shadow margins round a decorated window's page: left, right, top, bottom.
    std::array<int, 4> margins(const std::string& window) const {
        std::array<int, 4> m{};
        const std::string text = run_tool(on_display("timeout 10 xprop -id " + window + " _GTK_FRAME_EXTENTS")).output;
        const auto at = text.find(" = ");
        if (at != std::string::npos) {
            std::sscanf(text.c_str() + at + 3, "%d, %d, %d, %d", &m[0], &m[1], &m[2], &m[3]);
        }
        return m;
    }

    // xdotool's words for moving the pointer to a point of the window's page.
    std::string pointer_to(const std::string& window, int x, int y) const {
        const auto m = margins(window);
        return "mousemove --window " + window + " " + std::to_string(x + m[0]) + " " + std::to_string(y + m[2]);
    }

    // A command line that writes a picture of the window's page as the screen shows it to its
    // standard output, for ImageMagick's convert to take as "miff:-"; of the whole screen for "root".
    std::string capture(const std::string& window) const {
        std::string command = on_display("timeout 20 import -window root");
        if (window != "root") {
            const std::string shell = run_tool(on_display("timeout 10 xdotool getwindowgeometry --shell " + window)).output;
            const auto value = [&](const std::string& name) {
                const auto start = shell.find(name + "=");
                return start == std::string::npos ? 0 : std::atoi(shell.c_str() + start + name.size() + 1);
            };
            const auto m = margins(window);
            command += " -crop " + std::to_string(value("WIDTH") - m[0] - m[1]) + "x" +
                       std::to_string(value("HEIGHT") - m[2] - m[3]) + "+" + std::to_string(value("X") + m[0]) + "+" +
                       std::to_string(value("Y") + m[2]) + " +repage";
        }
        return command + " miff:- 2>/dev/null";
    }

    // A digest of the page's pixels, or of the whole screen's for "root".
    std::string picture(const std::string& window) const {
        const ToolRun run = run_tool(capture(window) + " | convert miff:- -format '%#' info:-");
        if (run.status != 0 || run.output.empty()) reading_failed("could not take a picture of window " + window);
        return run.output;
    }

    // Keeps a PNG of the window's page, or of the whole screen for "root".
    void screenshot(const std::string& window, const fs::path& file) const {
        if (run_tool(capture(window) + " | convert miff:- " + file.string()).status != 0) {
            reading_failed("could not keep a picture of window " + window + " as " + file.string());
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

    // A digest of the screen once it holds still.
    std::string hold_still() const {
        std::string before = picture("root");
        for (const auto until = Clock::now() + 30s; Clock::now() < until;) {
            std::this_thread::sleep_for(300ms);
            std::string now = picture("root");
            if (now == before) break;
            before = std::move(now);
        }
        return before;
    }

    WaylandScreen wayland_;
    std::string empty_desktop_;  // the X screen's digest once started
    std::optional<Child> xvfb_;
    std::optional<Child> wm_;
    std::optional<Child> compositor_;
    std::string name_;
};

}  // namespace molvex::e2e
