// What the end-to-end tests share: child processes with their output in files, command-line
// tools run through the shell, and a virtual X display of their own (Xvfb), so that they need
// no display on the machine that runs them.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
        if (running()) {
            ::kill(pid_, SIGKILL);
            wait_for_exit(5s);
        }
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

// An Xvfb server on a display number it picks itself; ended with the object.
class VirtualDisplay {
public:
    // Its log goes to <artifacts>/xvfb.out and .err.
    void start(const fs::path& artifacts) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        xvfb_.emplace(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                               "1280x800x24", "-nolisten", "tcp"},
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
    }

    // ":N" once started.
    const std::string& name() const { return name_; }

    // The command run with this display.
    std::string on_display(const std::string& command) const { return "DISPLAY=" + name_ + " " + command; }

    // Ids of the windows titled "Molvex Setup" that are on the screen, one a line. A window that
    // waits off the screen for its page is mapped, but nobody sees it.
    std::string visible_setup_windows() const {
        return run_tool(on_display("sh -c 'for w in $(xdotool search --onlyvisible --name \"^Molvex Setup$\" "
                                   "2>/dev/null); do eval $(xdotool getwindowgeometry --shell $w); "
                                   "[ $X -ge 0 ] && [ $Y -ge 0 ] && echo $w; done'"))
            .output;
    }

    // A digest of the window's pixels.
    std::string picture(const std::string& window) const {
        return run_tool(on_display("import -window " + window + " rgb:- 2>/dev/null | md5sum")).output;
    }

    // A PNG of the window; false when the capture failed.
    bool screenshot(const std::string& window, const fs::path& file) const {
        return run_tool(on_display("import -window " + window + " " + file.string())).status == 0;
    }

private:
    std::optional<Child> xvfb_;
    std::string name_;
};

}  // namespace molvex::e2e
