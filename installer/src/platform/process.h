// Starting processes by Windows program path, in Windows terms.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"

namespace molvex::platform {

// Process-creation flags of CreateProcessW.
namespace creation_flags {
inline constexpr std::uint32_t DETACHED_PROCESS = 0x00000008;
inline constexpr std::uint32_t CREATE_NO_WINDOW = 0x08000000;
}  // namespace creation_flags

struct Command {
    std::string program;                  // Windows path of the executable
    std::vector<std::string> args;        // quoted by the standard Windows rules
    std::optional<std::string> raw_tail;  // appended after the arguments exactly as it stands
    std::optional<std::string> working_dir;
    std::uint32_t creation_flags = 0;
    // Changes to the parent's environment for the child, each in place of a parent's variable of
    // the same name (letter case ignored): a value sets the variable, nothing leaves it out.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
};

// The command line the child sees: the program in double quotes, then each argument quoted
// the way the usual Windows splitting reads it back, then the raw tail, blank-separated.
std::string command_line(const Command& command);

struct CompletedProcess {
    std::uint32_t exit_code = 0;
    std::string standard_output;  // raw bytes
    std::string standard_error;   // raw bytes
};

// Runs with empty standard input, both output streams captured to their end, then waits.
Result<CompletedProcess> run_to_completion(const Command& command);

// A started child process. Move-only; destruction closes the handle and leaves the child running.
class Process {
public:
    class Impl;
    explicit Process(std::unique_ptr<Impl> impl);
    Process(Process&&) noexcept;
    Process& operator=(Process&&) noexcept;
    ~Process();

    // Without waiting: the 32-bit exit code once the process has ended, nothing while it runs.
    Result<std::optional<std::uint32_t>> try_wait();
    Status terminate(std::uint32_t exit_code);

private:
    std::unique_ptr<Impl> impl_;
};

// Starts the process with inherited standard streams and the setup program's environment
// (plus the command's own variables).
Result<Process> start_process(const Command& command);

// Starts the process and lets it go at once: nothing waits for it, no handle is kept.
Status start_detached(const Command& command);

}  // namespace molvex::platform
