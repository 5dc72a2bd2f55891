// Links for the tests, made the way the system under test allows, and a watch on a folder's
// tree. Kept apart from the platform headers, as win32_calls.h is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace molvex::testing {

// A link at link that names target, a file or a folder: a symbolic link where the system
// makes one, otherwise a host link made by the host's ln (Wine, whose symbolic-link call makes
// nothing), through the host-link helper. False when neither works.
bool plant_link(std::string_view link, std::string_view target);

// Removes a link left at the name, as itself, whichever way it was made; true when none stays.
bool remove_link(std::string_view link);

// Whether a link opened without following it is the link itself (Windows) rather than its
// target (a host link under Wine).
bool opens_as_itself(std::string_view link);

// Changes of names anywhere below a folder, watched from the moment it is made.
class TreeWatch {
public:
    explicit TreeWatch(std::string_view folder);
    ~TreeWatch();
    TreeWatch(const TreeWatch&) = delete;
    TreeWatch& operator=(const TreeWatch&) = delete;

    // Waits for the first change; the changed name relative to the folder. Ends the watch.
    std::optional<std::string> first_change();

private:
    void close();
    void* folder_ = nullptr;
    void* event_ = nullptr;
    alignas(8) unsigned char overlapped_[64] = {};
    alignas(8) unsigned char buffer_[4096] = {};
};

}  // namespace molvex::testing
