// Environment variables of the running process, as Windows has them.
#pragma once

#include <string>
#include <string_view>

namespace molvex::platform {

struct EnvVar {
    enum class State { unset, not_unicode, set };
    State state = State::unset;
    // UTF-8. A value that is not valid Unicode keeps what the system gave: on Windows a lone
    // surrogate in its three-byte form, so that a path goes back unchanged; on the stand-in
    // machine, whose host text is bytes, ill-formed parts as U+FFFD.
    std::string value;

    bool is_set() const { return state != State::unset; }
    bool is_unicode() const { return state == State::set; }
};

// Names are matched without regard to letter case, as on Windows. A variable that holds the
// empty text reads as unset.
EnvVar env_var(std::string_view name);

}  // namespace molvex::platform
