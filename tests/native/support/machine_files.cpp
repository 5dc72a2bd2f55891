#include "machine_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/error.h"
#include "platform/standin/machine.h"

// The host's environment array, walked in SetUp to find the exact spelling of each host variable.
extern char** environ;

namespace molvex::testing {

namespace {

namespace fs = std::filesystem;
namespace standin = platform::standin;

// Drive C's System32 folder inside the seeded machine folder, where tool scripts are written.
std::string system32(const std::string& root) { return root + "/drives/c/Windows/System32"; }

}  // namespace

void MachineFiles::SetUp() {
    // mkdtemp replaces the six X's in place and creates the folder, which is why it is handed the
    // string's own buffer.
    std::string folder = (fs::temp_directory_path() / "molvex-machine-XXXXXX").string();
    // On failure the ASSERT leaves SetUp early with root_ still empty, so TearDown deletes
    // nothing.
    ASSERT_NE(::mkdtemp(folder.data()), nullptr) << "cannot make a temporary machine folder";
    root_ = folder;
    // The environment file read below is read from this seeded folder; if there is no such file,
    // the stream fails and no host variable is hidden.
    const auto seeded = standin::seed_machine(root_, MOLVEX_MACHINE_TOOLS);
    ASSERT_TRUE(seeded) << platform::error_text(seeded.error());
    // Saved before it is overwritten, so TearDown puts back the host's earlier value, or unsets
    // the variable when it had none.
    remember_variable("MOLVEX_MACHINE");
    ::setenv("MOLVEX_MACHINE", root_.c_str(), 1);

    // The names are collected first and unset afterwards, because unsetenv changes the environ
    // array that the inner loop is walking.
    std::vector<std::string> hidden;
    std::ifstream environment(root_ + "/environment");
    for (std::string line; std::getline(environment, line);) {
        // A line with no '=' makes find return npos, and the whole line is taken as the name.
        const std::string name = line.substr(0, line.find('='));
        for (char** entry = environ; entry && *entry; ++entry) {
            const std::string_view text(*entry);
            // The host's own spelling is kept, since that exact name is what must later be unset
            // and restored.
            const std::string host_name(text.substr(0, text.find('=')));
            if (standin::same_name(host_name, name)) hidden.push_back(host_name);
        }
    }
    // A name matched by more than one line appears here twice; remember_variable keeps only the
    // first value it sees, and unsetting an unset name does nothing.
    for (const auto& name : hidden) {
        remember_variable(name);
        ::unsetenv(name.c_str());
    }
}

// Each process is sent terminate(1) and then polled for up to 200 times 10 ms, about two seconds.
// The poll stops early once the process has an exit code or polling itself fails.
void MachineFiles::TearDown() {
    for (auto& process : processes_) {
        static_cast<void>(process.terminate(1));
        for (int poll = 0; poll < 200; ++poll) {
            const auto ended = process.try_wait();
            // ended is an error or an optional exit code, and it has a value only once the process
            // has ended.
            if (!ended || *ended) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    processes_.clear();
    // Variables hidden in SetUp and those changed during the test are restored here as well.
    for (const auto& [name, value] : saved_variables_) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    saved_variables_.clear();
    // remove_all errors are ignored so that cleanup still finishes.
    if (!root_.empty()) {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
}

// When a path cannot be mapped, the test fails and a path inside the machine folder is returned,
// so the caller's writes or deletes stay within that folder.
std::string MachineFiles::host(std::string_view path) const {
    auto mapped = standin::host_path(path);
    if (!mapped) {
        ADD_FAILURE() << std::string(path) << " names no host path: " << platform::error_text(mapped.error());
        return root_ + "/unmapped";
    }
    return *mapped;
}

// Drive folders use lower-case letters, as drives/c does in system32, so add_drive('D') creates
// root/drives/d.
void MachineFiles::add_drive(char letter) {
    fs::create_directories(root_ + "/drives/" + static_cast<char>(std::tolower(letter)));
}

// Unlike host(), a path that cannot be mapped counts as missing without failing the test; the
// error_code overload of exists does not throw.
bool MachineFiles::file_exists(std::string_view path) const {
    auto mapped = standin::host_path(path);
    std::error_code error;
    return mapped && fs::exists(*mapped, error);
}

// If the file cannot be opened, the iterators read nothing and the result is empty, besides the
// failure that is recorded.
std::vector<std::uint8_t> MachineFiles::read_file(std::string_view path) const {
    std::ifstream file(host(path), std::ios::binary);
    if (!file) ADD_FAILURE() << "cannot read " << std::string(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::byte> MachineFiles::read_bytes(std::string_view path) const {
    const auto bytes = read_file(path);
    std::vector<std::byte> data(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) data[i] = static_cast<std::byte>(bytes[i]);
    return data;
}

// Errors from creating the folders are ignored; a write that could not happen shows up when flush
// fails.
void MachineFiles::write_file(std::string_view path, const std::vector<std::uint8_t>& bytes) {
    const fs::path file = host(path);
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) ADD_FAILURE() << "cannot write " << std::string(path);
}

// A path that does not exist is removed without an error, so removing something absent does not
// fail the test.
void MachineFiles::remove_tree(std::string_view path) {
    std::error_code error;
    fs::remove_all(host(path), error);
    if (error) ADD_FAILURE() << "cannot remove " << std::string(path) << ": " << error.message();
}

// Clears the write bit for owner, group and others; this models the machine's read-only attribute
// on the host.
void MachineFiles::make_read_only(std::string_view path) {
    std::error_code error;
    fs::permissions(host(path), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, error);
    if (error) ADD_FAILURE() << "cannot make " << std::string(path) << " read-only: " << error.message();
}

// Only the first call for a name records its value, so a variable set twice in one test is
// restored to its value from before the test.
void MachineFiles::remember_variable(const std::string& name) {
    if (saved_variables_.contains(name)) return;
    const char* value = std::getenv(name.c_str());
    saved_variables_[name] = value ? std::optional<std::string>(value) : std::nullopt;
}

void MachineFiles::set_environment(std::string_view name, std::string_view value) {
    const std::string key(name);
    remember_variable(key);
    ::setenv(key.c_str(), std::string(value).c_str(), 1);
}

void MachineFiles::unset_environment(std::string_view name) {
    // The empty text hides the machine's value too; see platform/standin/machine.h.
    set_environment(name, "");
}

namespace {
// Machine path of the file whose presence marks the pause as held.
constexpr std::string_view cmd_pause_hold = "C:\\molvex-cmd-pause";
}

// The hold file is written before the variable names it; releasing deletes only the file and
// leaves the variable set.
void MachineFiles::hold_cmd_pause() {
    write_file(cmd_pause_hold, {'h'});
    set_environment("MOLVEX_STANDIN_PING_HOLD", cmd_pause_hold);
}

void MachineFiles::release_cmd_pause() { remove_tree(cmd_pause_hold); }

bool MachineFiles::cmd_runs() const {
    const auto processes = standin::machine_processes();
    return std::any_of(processes.begin(), processes.end(),
                       [](const auto& process) { return standin::same_name(process.image_name, "cmd.exe"); });
}

// Copies /bin/sleep to the mapped path and starts it by its Windows path with "infinity", so it
// keeps running until TearDown ends it. If the copy fails, the ASSERT returns before anything is
// started.
void MachineFiles::start_molvex(std::string_view path) {
    const fs::path file = host(path);
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    fs::copy_file("/bin/sleep", file, fs::copy_options::overwrite_existing, error);
    ASSERT_FALSE(error) << "cannot place a sleeper at " << std::string(path) << ": " << error.message();
    auto process = platform::start_process({std::string(path), {"infinity"}, std::nullopt, std::nullopt, 0, {}});
    ASSERT_TRUE(process) << platform::error_text(process.error());
    processes_.push_back(std::move(*process));
}

// The script adds one line to the tool's counter file each time it starts and then runs the body.
// It replaces the tool in System32, and the inner scope closes the file before its mode is set to
// 0755.
void MachineFiles::write_tool_script(std::string_view tool, std::string_view body) {
    const std::string counter = root_ + "/tool-runs/" + std::string(tool);
    fs::create_directories(root_ + "/tool-runs");
    const std::string script = system32(root_) + "/" + std::string(tool);
    {
        std::ofstream out(script, std::ios::trunc);
        out << "#!/bin/sh\necho run >> '" << counter << "'\n" << body << "\n";
    }
    fs::permissions(script, fs::perms(0755));
}

// The real tool is first copied aside to real-tools, because the script overwrites it in System32.
// The old counter is deleted so the count starts again at zero, and the script then execs the copy
// with all of its arguments.
void MachineFiles::count_tool_runs(std::string_view tool) {
    const std::string real = root_ + "/real-tools/" + std::string(tool);
    fs::create_directories(root_ + "/real-tools");
    std::error_code error;
    fs::copy_file(system32(root_) + "/" + std::string(tool), real, fs::copy_options::overwrite_existing, error);
    ASSERT_FALSE(error) << "no tool " << std::string(tool) << ": " << error.message();
    fs::remove(root_ + "/tool-runs/" + std::string(tool), error);
    write_tool_script(tool, "exec '" + real + "' \"$@\"");
}

// Counts one run per line; a counter file that does not exist reads as zero runs.
int MachineFiles::tool_runs(std::string_view tool) const {
    std::ifstream counter(root_ + "/tool-runs/" + std::string(tool));
    int runs = 0;
    for (std::string line; std::getline(counter, line);) ++runs;
    return runs;
}

// Runs are still counted, because write_tool_script always writes the counting line before the
// body.
void MachineFiles::replace_tool_with_no_op(std::string_view tool) { write_tool_script(tool, "exit 0"); }

// If the values cannot be listed, the test fails and an empty list is returned.
std::vector<std::string> MachineFiles::registry_value_names(platform::RegistryRoot root, std::string_view subkey) const {
    auto names = standin::registry_value_names(root, subkey);
    if (!names) {
        ADD_FAILURE() << "cannot list the values of " << std::string(subkey) << ": " << platform::error_text(names.error());
        return {};
    }
    return *names;
}

// Each target has its own file with fixed content; has_credential only checks whether that file
// exists.
void MachineFiles::store_credential(std::string_view target) {
    std::ofstream out(standin::credential_file(target), std::ios::trunc);
    out << "user=molvex\n";
    if (!out.flush()) ADD_FAILURE() << "cannot store the credential " << std::string(target);
}

bool MachineFiles::has_credential(std::string_view target) const {
    std::error_code error;
    return fs::exists(standin::credential_file(target), error);
}

}  // namespace molvex::testing
