// Where a path really leads: judged on the folders of it that exist, by what they are, not by
// how the path names them.
#pragma once

#include <string_view>

namespace molvex::system {

// Whether a full path, where it exists, is the folder or lies inside it. The deepest folder of
// the path that exists (the path itself or the nearest parent that opens as a folder) is opened,
// and it or one of the folders that really hold it must be the folder itself, by volume and file
// identity. False when the folder cannot be opened, or a level of the path fails to open for
// another reason than being missing or not a folder.
bool really_lies_within(std::string_view full_path, std::string_view folder);

}  // namespace molvex::system
