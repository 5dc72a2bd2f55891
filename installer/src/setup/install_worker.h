// One installation or update of Molvex, from the folder the user chose to the registered program.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "setup/payload.h"
#include "setup/progress_sink.h"

namespace molvex::setup {

// Molvex's per-user key (HKEY_CURRENT_USER) and the value that holds the chosen theme.
inline constexpr std::string_view settings_key = "Software\\Molvex";
inline constexpr std::string_view theme_value = "Theme";

// The new uninstaller is written under this name in the install folder until it is whole.
inline constexpr std::string_view temporary_uninstaller_name = "uninstall.exe.new";

// Blocks until the run has finished. Answers the install folder actually used, or the one
// sentence the user sees. Progress goes to `progress` from the calling thread.
std::expected<std::string, std::string> perform_install(const ProgressSink& progress, std::string_view dir,
                                                        std::string_view theme, bool desktop,
                                                        const Payload& payload = embedded_payload(),
                                                        std::chrono::milliseconds chunk_pause = default_chunk_pause);

}  // namespace molvex::setup
