// The page files carried in the executable: one brotli stream per file of installer/ui plus the two
// fonts, and the script hash list. The definition is generated at build time by molvex-pack.
#pragma once

#include "shell/application_context.h"

namespace molvex::config {

shell::PageTable page_table();

}  // namespace molvex::config
