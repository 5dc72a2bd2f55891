// Portable: what both backends share of the file operations.
#include "platform/files.h"

namespace molvex::platform {

std::string failure_text(const TreeDeleteFailure& failure) {
    return "Could not remove " + failure.entry + ": " + error_text(failure.error);
}

}  // namespace molvex::platform
