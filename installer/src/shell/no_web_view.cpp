// The Windows build has no web view: building the application fails, which start-up reports as
// its fatal stop after the mode and the application context are settled.
#include "shell/shell.h"

namespace molvex::shell {

std::expected<std::unique_ptr<App>, std::string> Builder::build(ApplicationContext) {
    return std::unexpected("this build of Molvex Setup has no web view");
}

}  // namespace molvex::shell
