// Portable: the user-facing error text built from the system's message.
#include "platform/error.h"

#include <string_view>

namespace molvex::platform {

std::string error_text(OsError error) {
    std::string text = system_message(error.code);
    const auto end = text.find_last_not_of(" \t\r\n\v\f");
    text.erase(end == std::string::npos ? 0 : end + 1);
    // A code the system has no message for leaves only the number, with no blank before it.
    if (!text.empty()) text += ' ';
    text += "(os error ";
    text += std::to_string(error.code);
    text += ')';
    return text;
}

}  // namespace molvex::platform
