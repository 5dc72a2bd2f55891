// The shell link (.lnk) file of a Molvex shortcut, encoded byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace molvex::setup {

// What varies between shortcuts; every other field of the file is fixed.
struct ShellLink {
    std::string target;         // the item list and the icon location are built from it as given
    std::string working_dir;
    std::string relative_name;  // the target's file name; the relative path is "./" and this
    std::uint64_t target_size = 0;
};

std::vector<std::byte> shell_link_bytes(const ShellLink& link);

}  // namespace molvex::setup
