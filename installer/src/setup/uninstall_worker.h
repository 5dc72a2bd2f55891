// One removal of Molvex: undo its tweaks when asked, then delete what the installation made.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>

#include "setup/progress_sink.h"

namespace molvex::setup {

struct UninstallOutcome {
    bool reverted = false;            // Molvex's undo run ended with exit code 0
    std::int32_t revert_failures = 0;  // always 0 on success
};

// How long Molvex's "--revert-all" run may take, and how often it is checked.
struct UndoWait {
    std::chrono::milliseconds limit{180'000};
    std::chrono::milliseconds poll{200};
};

inline constexpr std::string_view credential_target = "session.Molvex";

// The sentence for an undo run that ended with a non-zero exit code, read as signed 32 bits.
std::string undo_failure_text(std::uint32_t exit_code);

// Blocks until the removal has finished. The folder is always that of the running program.
std::expected<UninstallOutcome, std::string> perform_uninstall(const ProgressSink& progress, bool revert,
                                                               const UndoWait& wait = {});

}  // namespace molvex::setup
