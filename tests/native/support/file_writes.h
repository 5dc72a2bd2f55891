// Files the tests write the way the program writes them: created new, renamed by their handle,
// copied whole into a file created new. Both builds' tests use these, on either backend.
#pragma once

#include <span>
#include <string_view>

#include "platform/error.h"
#include "platform/files.h"

namespace molvex::testing {

// A file written new at the name.
inline platform::Status write_new(std::string_view at) {
    auto out = platform::create_for_writing(at, platform::share::read);
    if (!out) return std::unexpected(out.error());
    if (auto wrote = out->write(std::as_bytes(std::span(std::string_view("new")))); !wrote) return wrote;
    return out->close();
}

// A file created new at fresh and renamed by its handle over the name.
inline platform::Status rename_new_over(std::string_view fresh, std::string_view at) {
    auto out = platform::create_for_writing(fresh, platform::share::read);
    if (!out) return std::unexpected(out.error());
    if (auto renamed = out->rename_to(at); !renamed) return renamed;
    return out->close();
}

// A copy of the file, whole, in a file created new at the target, closed.
inline platform::Status copy_new(std::string_view from, std::string_view to) {
    auto copy = platform::copy_to_new_file(from, to, platform::share::read);
    if (!copy) return std::unexpected(copy.error());
    return copy->close();
}

}  // namespace molvex::testing
