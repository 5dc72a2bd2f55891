// Stand-in machine: processes started from a Windows program path, the command line split the
// way the Windows C runtime splits it.
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/standin/internal.h"
#include "platform/standin/machine.h"

extern char** environ;

namespace molvex::platform {

namespace {

// Everything a child needs, prepared before fork so that the child only makes system calls.
struct Launch {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::string> environment;
    std::optional<std::string> working_dir;
};

Result<Launch> prepare(const Command& command) {
    auto program = standin::host_path(command.program);
    if (!program) return fail(program.error().code);
    struct stat info {};
    if (::stat(program->c_str(), &info) != 0) {
        return fail(errno == ENOENT || errno == ENOTDIR ? standin::missing_code(*program) : standin::win32_code(errno));
    }
    if (S_ISDIR(info.st_mode)) return fail(win32::ERROR_ACCESS_DENIED);

    Launch launch{std::move(*program), {}, {}, std::nullopt};
    if (command.working_dir) {
        auto folder = standin::host_path(*command.working_dir);
        if (!folder || ::stat(folder->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            return fail(win32::ERROR_DIRECTORY);
        }
        launch.working_dir = std::move(*folder);
    }

    // The child reads its raw command line (as GetCommandLineW gives it) and its creation
    // flags from the environment; argv holds the arguments the C runtime would split from it.
    const std::string line = command_line(command);
    launch.args = standin::split_command_line(line);
    const auto replaced = [&](std::string_view name) {
        if (name == "MOLVEX_COMMAND_LINE" || name == "MOLVEX_CREATION_FLAGS") return true;
        return std::any_of(command.environment.begin(), command.environment.end(),
                           [&](const auto& added) { return standin::same_name(added.first, name); });
    };
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        if (replaced(text.substr(0, text.find('=')))) continue;
        launch.environment.emplace_back(text);
    }
    // An empty variable hides the machine's own value of that name, which is how the machine unsets one.
    for (const auto& [name, value] : command.environment) launch.environment.push_back(name + "=" + value.value_or(""));
    launch.environment.push_back("MOLVEX_COMMAND_LINE=" + line);
    char flags[48];
    std::snprintf(flags, sizeof flags, "MOLVEX_CREATION_FLAGS=0x%08x", command.creation_flags);
    launch.environment.emplace_back(flags);
    return launch;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (auto& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

// Standard streams for the child: a descriptor each, or -1 to inherit the parent's.
using Streams = std::array<int, 3>;

struct Pipe {
    standin::HostFile read;
    standin::HostFile write;
};

Result<Pipe> make_pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return standin::fail_errno(errno);
    return Pipe{standin::HostFile(ends[0]), standin::HostFile(ends[1])};
}

[[noreturn]] void child_failed(int report) {
    const int error = errno;
    static_cast<void>(::write(report, &error, sizeof error));
    ::_exit(127);
}

// Forks and execs. With `detach` the program runs as a grandchild in a new session, so that
// nothing is left to wait for; the returned pid is then that of the intermediate child, reaped here.
Result<pid_t> spawn(Launch& launch, const Streams& streams, bool detach) {
    auto argv = pointers(launch.args);
    auto envp = pointers(launch.environment);
    auto report = make_pipe();
    if (!report) return std::unexpected(report.error());

    const pid_t pid = ::fork();
    if (pid < 0) return standin::fail_errno(errno);
    if (pid == 0) {
        if (detach) {
            if (::setsid() < 0) child_failed(report->write.get());
            const pid_t grandchild = ::fork();
            if (grandchild < 0) child_failed(report->write.get());
            if (grandchild > 0) ::_exit(0);
        }
        for (int target = 0; target < 3; ++target) {
            const int source = streams[static_cast<std::size_t>(target)];
            if (source < 0) continue;
            if (source == target ? ::fcntl(source, F_SETFD, 0) < 0 : ::dup2(source, target) < 0) child_failed(report->write.get());
        }
        // Windows passes a child no handles unless asked; nothing but the streams goes across here.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        if (launch.working_dir && ::chdir(launch.working_dir->c_str()) != 0) child_failed(report->write.get());
        ::execve(launch.program.c_str(), argv.data(), envp.data());
        child_failed(report->write.get());
    }

    report->write.reset();
    int error = 0;
    ssize_t got;
    do {
        got = ::read(report->read.get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    report->read.reset();
    if (detach || got == sizeof error) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (got == sizeof error) {
        return fail(error == ENOEXEC ? win32::ERROR_BAD_EXE_FORMAT : standin::win32_code(error));
    }
    return pid;
}

// A normal exit gives its status; a process ended by a signal reports 1, the code that a
// forced end (taskkill /F) leaves on Windows.
std::uint32_t exit_code_of(int status) { return WIFEXITED(status) ? static_cast<std::uint32_t>(WEXITSTATUS(status)) : 1; }

}  // namespace

class Process::Impl {
public:
    explicit Impl(pid_t pid) : pid_(pid) {}

    Result<std::optional<std::uint32_t>> try_wait() {
        if (exit_code_) return exit_code_;
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done < 0) return fail(win32::ERROR_INVALID_HANDLE);
        if (done == 0) return std::optional<std::uint32_t>{};
        exit_code_ = terminated_with_ && WIFSIGNALED(status) ? *terminated_with_ : exit_code_of(status);
        return exit_code_;
    }

    Status terminate(std::uint32_t exit_code) {
        // Windows refuses to terminate a process that has already ended.
        auto ended = try_wait();
        if (!ended) return fail(ended.error().code);
        if (*ended) return fail(win32::ERROR_ACCESS_DENIED);
        if (::kill(pid_, SIGKILL) != 0) return fail(win32::ERROR_ACCESS_DENIED);
        terminated_with_ = exit_code;
        return {};
    }

private:
    pid_t pid_;
    std::optional<std::uint32_t> exit_code_;
    std::optional<std::uint32_t> terminated_with_;
};

Process::Process(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Process::Process(Process&&) noexcept = default;
Process& Process::operator=(Process&&) noexcept = default;
Process::~Process() = default;

Result<std::optional<std::uint32_t>> Process::try_wait() {
    if (!impl_) return fail(win32::ERROR_INVALID_HANDLE);
    return impl_->try_wait();
}

Status Process::terminate(std::uint32_t exit_code) {
    if (!impl_) return fail(win32::ERROR_INVALID_HANDLE);
    return impl_->terminate(exit_code);
}

Result<CompletedProcess> run_to_completion(const Command& command) {
    auto launch = prepare(command);
    if (!launch) return fail(launch.error().code);
    standin::HostFile empty_input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!empty_input) return standin::fail_errno(errno);
    auto output = make_pipe();
    if (!output) return std::unexpected(output.error());
    auto error_output = make_pipe();
    if (!error_output) return std::unexpected(error_output.error());

    auto pid = spawn(*launch, {empty_input.get(), output->write.get(), error_output->write.get()}, false);
    empty_input.reset();
    output->write.reset();
    error_output->write.reset();
    if (!pid) return fail(pid.error().code);

    CompletedProcess completed;
    std::array<pollfd, 2> streams{{{output->read.get(), POLLIN, 0}, {error_output->read.get(), POLLIN, 0}}};
    std::array<std::string*, 2> sinks{&completed.standard_output, &completed.standard_error};
    char buffer[65536];
    int open_streams = 2;
    while (open_streams > 0) {
        if (::poll(streams.data(), streams.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (streams[i].fd < 0 || !(streams[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const auto count = ::read(streams[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                streams[i].fd = -1;
                --open_streams;
            }
        }
    }
    int status = 0;
    while (::waitpid(*pid, &status, 0) < 0) {
        if (errno != EINTR) return fail(win32::ERROR_INVALID_HANDLE);
    }
    completed.exit_code = exit_code_of(status);
    return completed;
}

Result<Process> start_process(const Command& command) {
    auto launch = prepare(command);
    if (!launch) return fail(launch.error().code);
    auto pid = spawn(*launch, {-1, -1, -1}, false);
    if (!pid) return fail(pid.error().code);
    return Process(std::make_unique<Process::Impl>(*pid));
}

Status start_detached(const Command& command) {
    auto launch = prepare(command);
    if (!launch) return fail(launch.error().code);
    // A detached process has no console: its standard streams lead nowhere.
    const standin::HostFile nothing(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (!nothing) return standin::fail_errno(errno);
    auto pid = spawn(*launch, {nothing.get(), nothing.get(), nothing.get()}, true);
    if (!pid) return fail(pid.error().code);
    return {};
}

}  // namespace molvex::platform
