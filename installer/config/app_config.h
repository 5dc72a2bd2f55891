// The shell's configuration record and package information, from the build-time settings.
#pragma once

#include "shell/application_context.h"

namespace molvex::config {

// Identity, the one main window, the page's security and the packaging icons.
shell::AppConfig app_config();

shell::PackageInfo package_info();

}  // namespace molvex::config
