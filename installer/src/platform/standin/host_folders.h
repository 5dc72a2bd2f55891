// All that a host folder dialog may know of the stand-in machine. The dialog shows host folders,
// since the machine's drives are host folders; the program asks and is answered in Windows paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace molvex::platform::standin {

// The host folder to open the dialog at; nothing when the Windows path names none.
std::optional<std::string> host_folder_to_show(std::string_view windows_folder);

// The Windows path of the host folder that was chosen.
std::string windows_folder_chosen(std::string_view host_folder);

}  // namespace molvex::platform::standin
