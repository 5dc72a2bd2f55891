// Unicode text rules the Windows-folder test and the task-list check need.
#pragma once

#include <string>
#include <string_view>

namespace molvex::system {

// Full Unicode lower-case mapping of UTF-8 text (U+0130 becomes "i" + U+0307); ill-formed
// UTF-8 becomes U+FFFD.
std::string to_lower(std::string_view text);

// Equal once the ASCII letters A to Z of both sides are folded to lower case; nothing else folds.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

bool is_white_space(char32_t c);

// The text without characters of the Unicode White_Space property at either end.
std::string trim_white_space(std::string_view text);

}  // namespace molvex::system
