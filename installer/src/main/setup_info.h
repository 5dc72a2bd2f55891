// What the page learns at boot: mode, version, the folder to propose, an earlier
// installation, whether Molvex runs, the installed size and the saved theme.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace molvex::app {

struct ExistingInstall {
    std::string dir;
    std::string version;
};

struct SetupInfo {
    std::string mode;
    std::string version;
    std::string default_dir;
    std::optional<ExistingInstall> existing;
    bool running = false;
    double size_mb = 0.0;
    std::string theme;
};

// Read afresh from the environment, the registry and the machine on every call, for the
// given mode; never fails.
SetupInfo read_setup_info(bool uninstall_mode);

// Compact JSON, keys in the order of SetupInfo.
std::string to_json(const SetupInfo& info);

// The payload's plain size text in units of 2^20 bytes, rounded to one decimal; 0 when the
// text is not a number.
double size_mb(std::string_view plain_size_text);

// The command: the record for the mode is_uninstall_mode gives.
void answer_setup_info(shell::CommandCall& call);

}  // namespace molvex::app
