// The running process's own argument list.
#pragma once

#include <string>
#include <vector>

namespace molvex::platform {

// The arguments as the usual Windows splitting of the command line gives them (double quotes
// group and are removed), the program as invoked first. Ill-formed text becomes U+FFFD.
std::vector<std::string> process_arguments();

}  // namespace molvex::platform
