// Win32: processes created with CreateProcessW from the command line of a Command.
#include "platform/process.h"

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/wide.h"

namespace molvex::platform {

using win32_backend::compare_ignoring_case;
using win32_backend::Handle;
using win32_backend::last_error;
using win32_backend::same_ignoring_case;
using win32_backend::wide;

namespace {

// Handles become inheritable only while this lock is held, so a child started from another
// thread never picks up the ends of someone else's pipes.
std::mutex inheritance_lock;

struct Started {
    Handle process;
    Handle thread;
};

// The name of a "NAME=value" entry; the hidden per-drive entries ("=C:=C:\...") start with "=".
std::wstring_view entry_name(std::wstring_view entry) { return entry.substr(0, entry.find(L'=', 1)); }

// This process's environment with the command's variables in place, sorted by name without
// regard to case as Windows keeps it, as one block of NUL-terminated entries.
Result<std::wstring> environment_block(const Command& command) {
    std::vector<std::wstring> entries;
    const win32_backend::Environment own(::GetEnvironmentStringsW());
    if (!own) return last_error();
    for (const wchar_t* entry = own.get(); *entry; entry += std::wcslen(entry) + 1) {
        const std::wstring_view text(entry);
        const auto names_it = [&](const auto& added) { return same_ignoring_case(wide(added.first), entry_name(text)); };
        const bool replaced = std::any_of(command.environment.begin(), command.environment.end(), names_it);
        if (!replaced) entries.emplace_back(text);
    }
    for (const auto& [name, value] : command.environment) {
        if (value) entries.push_back(wide(name) + L"=" + wide(*value));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        return compare_ignoring_case(entry_name(a), entry_name(b)) == CSTR_LESS_THAN;
    });
    std::wstring block;
    for (const auto& entry : entries) {
        block += entry;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

Result<Started> create(const Command& command, STARTUPINFOW& startup, bool inherit_handles) {
    const std::wstring program = wide(command.program);
    std::wstring line = wide(command_line(command));
    const std::wstring folder = command.working_dir ? wide(*command.working_dir) : std::wstring();
    std::wstring environment;
    DWORD flags = command.creation_flags;
    if (!command.environment.empty()) {
        auto block = environment_block(command);
        if (!block) return std::unexpected(block.error());
        environment = std::move(*block);
        flags |= CREATE_UNICODE_ENVIRONMENT;
    }
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, inherit_handles, flags,
                          environment.empty() ? nullptr : environment.data(),
                          command.working_dir ? folder.c_str() : nullptr, &startup, &info)) {
        return last_error();
    }
    return Started{Handle(info.hProcess), Handle(info.hThread)};
}

struct Pipe {
    Handle read;
    Handle write;
};

Result<Pipe> make_pipe() {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!::CreatePipe(&read, &write, nullptr, 0)) return last_error();
    return Pipe{Handle(read), Handle(write)};
}

// Reads until the writing side is closed everywhere.
std::string read_to_end(HANDLE pipe) {
    std::string bytes;
    char buffer[4096];
    DWORD count = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0) bytes.append(buffer, count);
    return bytes;
}

Result<std::uint32_t> exit_code(HANDLE process) {
    DWORD code = 0;
    if (!::GetExitCodeProcess(process, &code)) return last_error();
    return code;
}

}  // namespace

class Process::Impl {
public:
    explicit Impl(Handle process) : process_(std::move(process)) {}

    Result<std::optional<std::uint32_t>> try_wait() {
        switch (::WaitForSingleObject(process_.get(), 0)) {
            case WAIT_TIMEOUT: return std::nullopt;
            case WAIT_OBJECT_0: {
                auto code = exit_code(process_.get());
                if (!code) return std::unexpected(code.error());
                return *code;
            }
            default: return last_error();
        }
    }

    Status terminate(std::uint32_t code) {
        if (!::TerminateProcess(process_.get(), code)) return last_error();
        return {};
    }

private:
    Handle process_;
};

Process::Process(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Process::Process(Process&&) noexcept = default;
Process& Process::operator=(Process&&) noexcept = default;
Process::~Process() = default;

Result<std::optional<std::uint32_t>> Process::try_wait() {
    if (!impl_) return fail(ERROR_INVALID_HANDLE);
    return impl_->try_wait();
}

Status Process::terminate(std::uint32_t exit_code) {
    if (!impl_) return fail(ERROR_INVALID_HANDLE);
    return impl_->terminate(exit_code);
}

Result<CompletedProcess> run_to_completion(const Command& command) {
    auto input = make_pipe();
    auto output = make_pipe();
    auto errors = make_pipe();
    if (!input) return std::unexpected(input.error());
    if (!output) return std::unexpected(output.error());
    if (!errors) return std::unexpected(errors.error());

    Result<Started> started;
    {
        const std::lock_guard lock(inheritance_lock);
        for (const HANDLE end : {input->read.get(), output->write.get(), errors->write.get()}) {
            if (!::SetHandleInformation(end, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) return last_error();
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input->read.get();
        startup.hStdOutput = output->write.get();
        startup.hStdError = errors->write.get();
        started = create(command, startup, true);
        // The child holds its own copies; ours must go so that the reads below see the end.
        input->read.reset();
        output->write.reset();
        errors->write.reset();
    }
    // Standard input is empty: the child reads its end at once.
    input->write.reset();
    if (!started) return std::unexpected(started.error());
    started->thread.reset();

    CompletedProcess completed;
    // Both streams are drained at once, so a child that fills one pipe never blocks on it.
    std::thread error_reader([&] { completed.standard_error = read_to_end(errors->read.get()); });
    completed.standard_output = read_to_end(output->read.get());
    error_reader.join();

    if (::WaitForSingleObject(started->process.get(), INFINITE) != WAIT_OBJECT_0) return last_error();
    auto code = exit_code(started->process.get());
    if (!code) return std::unexpected(code.error());
    completed.exit_code = *code;
    return completed;
}

Result<Process> start_process(const Command& command) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    auto started = create(command, startup, false);
    if (!started) return std::unexpected(started.error());
    return Process(std::make_unique<Process::Impl>(std::move(started->process)));
}

Status start_detached(const Command& command) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Both handles close here: nothing waits for the process.
    auto started = create(command, startup, false);
    if (!started) return std::unexpected(started.error());
    return {};
}

}  // namespace molvex::platform
