// MachineFiles: a GoogleTest fixture that runs each test on a freshly seeded stand-in machine.
//
// SetUp seeds a machine in a new temporary folder (drive C as molvex-machine seeds it, user
// "user") and points MOLVEX_MACHINE at it; host variables that the machine's environment names
// are hidden so that the machine's values apply. TearDown ends the processes start_molvex
// started, restores every variable changed and removes the folder. Paths are Windows paths on
// the machine; a helper that cannot do its job fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "platform/registry.h"

namespace molvex::testing {

class MachineFiles : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The machine's folder on the host, and the host path of a Windows path.
    const std::string& root() const { return root_; }
    std::string host(std::string_view path) const;

    // An empty drive <LETTER>:.
    void add_drive(char letter);

    // Whether a file or folder exists there.
    bool file_exists(std::string_view path) const;
    std::vector<std::uint8_t> read_file(std::string_view path) const;
    std::vector<std::byte> read_bytes(std::string_view path) const;
    // Creates or replaces the file, creating its folders.
    void write_file(std::string_view path, const std::vector<std::uint8_t>& bytes);
    void remove_tree(std::string_view path);
    // Gives the file or folder the read-only attribute, as the machine keeps it.
    void make_read_only(std::string_view path);

    // Variables of the host process, restored after the test; an unset one reads as unset
    // even when the machine's environment has it.
    void set_environment(std::string_view name, std::string_view value);
    void unset_environment(std::string_view name);

    // Puts a program that sleeps until it is ended at the path (folders created) and starts it.
    void start_molvex(std::string_view path);

    // System32 tools: count from now on how often one is started, or make it do nothing and
    // succeed (its runs are still counted).
    void count_tool_runs(std::string_view tool);
    int tool_runs(std::string_view tool) const;
    void replace_tool_with_no_op(std::string_view tool);

    // The pause of the machine's cmd.exe before its delayed delete: held from now on, so that
    // the test decides when it ends; released, so that a held cmd.exe goes on.
    void hold_cmd_pause();
    void release_cmd_pause();
    // Whether a cmd.exe of this machine runs now.
    bool cmd_runs() const;

    std::vector<std::string> registry_value_names(platform::RegistryRoot root, std::string_view subkey) const;

    // The credential store: one entry per target name.
    void store_credential(std::string_view target);
    bool has_credential(std::string_view target) const;

private:
    void remember_variable(const std::string& name);
    void write_tool_script(std::string_view tool, std::string_view body);

    std::string root_;
    std::map<std::string, std::optional<std::string>> saved_variables_;
    std::vector<platform::Process> processes_;
};

}  // namespace molvex::testing
