// Stand-in machine: programs built for it carry no icon resource.
#include "platform/window_icon.h"

namespace molvex::platform {

std::optional<IconPixels> load_window_icon() { return std::nullopt; }

}  // namespace molvex::platform
