// The running program's own file, known by its identity from start-up, so that a later move by
// name moves that file and never another one put at the name meanwhile.
#pragma once

#include <string_view>

#include "platform/error.h"
#include "platform/files.h"

namespace molvex::platform {

class RunningImage {
public:
    // The identity of the file the program runs from, taken now; nothing stays open.
    static Result<RunningImage> identify();

    // Gives the entry at `from`, opened as itself and held against other moves and deletes, a
    // name that nothing holds yet (as rename_to_new_name), but only when it is this program's
    // file: another file there fails it with ERROR_FILE_NOT_FOUND and stays where it is.
    Status move_to_new_name(std::string_view from, std::string_view to) const;

private:
    explicit RunningImage(FileIdentity identity) : identity_(identity) {}
    FileIdentity identity_;
};

}  // namespace molvex::platform
