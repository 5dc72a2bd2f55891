// The real program under a virtual X display: start-up, the page bridge, the hidden window, the
// exit code; and the fatal stop when there is no display at all.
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

#include "machine_files.h"
#include "platform/registry.h"

extern char** environ;

namespace molvex::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A child process; standard output and error go to files. Killed if still running at the end.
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

ToolRun run_tool(const std::string& command) {
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    const int raw = ::pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

class RealProgram : public molvex::testing::MachineFiles {
protected:
    void SetUp() override {
        MachineFiles::SetUp();
        artifacts_ = fs::path(MOLVEX_E2E_ARTIFACTS) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(artifacts_);
    }

    // Starts Xvfb on a display number it picks itself and gives ":N".
    void start_display() {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        xvfb_.emplace(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                               "1280x800x24", "-nolisten", "tcp"},
                      std::vector<std::string>{}, artifacts_ / "xvfb", fds[1]);
        ::close(fds[1]);
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        for (char c = 0; number.empty() || c != '\n';) {
            ASSERT_GT(::poll(&ready, 1, 10'000), 0) << "Xvfb did not report its display";
            ASSERT_EQ(::read(fds[0], &c, 1), 1) << "Xvfb ended: " << read_text(artifacts_ / "xvfb.err");
            if (c >= '0' && c <= '9') number += c;
        }
        ::close(fds[0]);
        display_ = ":" + number;
    }

    std::string on_display(const std::string& command) const { return "DISPLAY=" + display_ + " " + command; }

    // Ids of the visible windows titled "Molvex Setup".
    std::string visible_setup_windows() const {
        return run_tool(on_display("xdotool search --onlyvisible --name '^Molvex Setup$' 2>/dev/null")).output;
    }

    void save_theme(std::string_view theme) {
        auto key = platform::RegistryKey::create(platform::RegistryRoot::current_user, R"(Software\Molvex)");
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->set_string("Theme", theme));
    }

    std::string program_errors() const { return read_text(artifacts_ / "setup.err"); }

    fs::path artifacts_;
    std::optional<Child> xvfb_;
    std::string display_;
};

TEST_F(RealProgram, ShowsItsWindowOnlyWhenThePageAsksAndExitsWithZeroWhenThePageClosesIt) {
    ASSERT_NO_FATAL_FAILURE(start_display());
    ASSERT_NO_FATAL_FAILURE(save_theme("light"));
    ASSERT_NO_FATAL_FAILURE(count_tool_runs("tasklist.exe"));
    Child setup({MOLVEX_CHECK_SETUP}, {"DISPLAY=" + display_, "WAYLAND_DISPLAY"}, artifacts_ / "setup");

    // Every setup_info runs the task list once: a second run means the page has made its checks
    // and is polling, holding the window hidden until the saved theme reads "system".
    for (const auto until = Clock::now() + 60s; tool_runs("tasklist.exe") < 2;) {
        ASSERT_TRUE(setup.running()) << program_errors();
        ASSERT_LT(Clock::now(), until) << "the page never called setup_info";
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(visible_setup_windows(), "") << "shown before the page asked";
    ASSERT_NO_FATAL_FAILURE(save_theme("system"));
    std::string window;
    for (const auto until = Clock::now() + 60s; window.empty() && Clock::now() < until;) {
        ASSERT_TRUE(setup.running()) << program_errors();
        window = visible_setup_windows();
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(window.empty()) << "the window never showed";
    window = window.substr(0, window.find('\n'));

    // The page paints itself green when every check passed; the screenshot shows what failed.
    const fs::path shot = artifacts_ / "shown.png";
    std::string colour;
    for (const auto until = Clock::now() + 20s; colour.find("#00C000") == std::string::npos && Clock::now() < until;) {
        std::this_thread::sleep_for(200ms);
        run_tool(on_display("import -window " + window + " " + shot.string()));
        colour = run_tool("convert " + shot.string() + " -crop 1x1+8+8 +repage -depth 8 txt:-").output;
    }
    EXPECT_NE(colour.find("#00C000"), std::string::npos) << "the page's checks failed, see " << shot << ": " << colour;

    ASSERT_NO_FATAL_FAILURE(save_theme("dark"));
    EXPECT_EQ(setup.wait_for_exit(30s), 0) << program_errors();
    EXPECT_EQ(visible_setup_windows(), "");
}

TEST_F(RealProgram, WithoutADisplayStopsWithTheStartUpFailureAndAFailureStatus) {
    Child setup({MOLVEX_CHECK_SETUP}, {"DISPLAY", "WAYLAND_DISPLAY"}, artifacts_ / "setup");
    const auto status = setup.wait_for_exit(30s);
    ASSERT_TRUE(status) << "still running";
    EXPECT_NE(*status, 0);
    const std::string errors = program_errors();
    EXPECT_TRUE(errors.starts_with("error while starting Molvex Setup: ")) << errors;
    EXPECT_GT(errors.size(), std::string_view("error while starting Molvex Setup: \n").size()) << "no reason given";
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << errors;
}

}  // namespace
}  // namespace molvex::e2e
