// Compact JSON text for the shapes native code writes: strings, numbers, booleans.
#pragma once

#include <string>
#include <string_view>

namespace molvex::app {

// A JSON string with the standard escapes; ill-formed UTF-8 becomes U+FFFD.
std::string json_string(std::string_view text);

// The shortest decimal text that reads back as the same double, a whole number keeping ".0";
// null for a value that is not finite.
std::string json_number(double value);

inline std::string_view json_bool(bool value) { return value ? "true" : "false"; }

}  // namespace molvex::app
