// The page scripts the shell runs before a page's own: the bridge global, then the folder-dialog
// plugin's page part. Start-up puts them into ApplicationContext::bridge_scripts.
#pragma once

#include <string>
#include <vector>

namespace molvex::shell {

std::vector<std::string> page_bridge_scripts();

}  // namespace molvex::shell
