// Portable: file operations built on the platform's own.
#include "platform/files.h"

namespace molvex::platform {

Status copy_file(std::string_view from, std::string_view to) {
    auto copy = copy_to_new_file(from, to, share::read);
    if (!copy) return std::unexpected(copy.error());
    return copy->close();
}

std::string failure_text(const TreeDeleteFailure& failure) {
    return "Could not remove " + failure.entry + ": " + error_text(failure.error);
}

}  // namespace molvex::platform
