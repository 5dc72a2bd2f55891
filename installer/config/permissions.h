// What the page may call: the allowed-command list of shell and plugin commands, and the check the
// shell makes on every page call before anything runs.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shell/application_context.h"

namespace molvex::config {

// One grant under a command key: the caller's origin kind and the window labels it covers.
struct Grant {
    bool local = true;  // the page served from the embedded page files
    std::vector<std::string> windows;
};

struct CommandLists {
    // Full command key ("plugin:" + namespace + "|" + command) to its grants.
    std::map<std::string, std::vector<Grant>, std::less<>> allowed;
};

// The build's list: 96 shell commands for the window "main" and the local page, no scopes. Nothing
// is denied, and the program's own commands (names without "plugin:") are not looked up in it.
const CommandLists& command_lists();

// The check of one page call by its full name: the whole route, which the bridge follows as it is.
shell::CallDecision check_page_call(const CommandLists& lists, std::string_view name, const shell::CallOrigin& origin);

// The context's permission authority: check_page_call over command_lists().
shell::PermissionAuthority permission_authority();

}  // namespace molvex::config
