// The running program's own file, held open from start-up so that it can later be moved by its
// handle: a rename by path would move whatever that path names by then.
#pragma once

#include <memory>
#include <string_view>

#include "platform/error.h"

namespace molvex::platform {

// Move-only; closing it leaves the file where it is.
class RunningImage {
public:
    class Impl;
    explicit RunningImage(std::unique_ptr<Impl> impl);
    RunningImage(RunningImage&&) noexcept;
    RunningImage& operator=(RunningImage&&) noexcept;
    ~RunningImage();

    // Opens the file the program runs from, sharing read, write and delete with every other
    // opener, so that holding it changes nothing for them.
    static Result<RunningImage> open();

    // Gives the file, wherever it is named now, a name that nothing holds yet, as
    // rename_to_new_name does: an entry already there fails it with ERROR_ALREADY_EXISTS.
    Status rename_to_new_name(std::string_view to);

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace molvex::platform
