// Hexadecimal digits, for the few texts that spell bytes or numbers in them.
#pragma once

#include <string>

namespace molvex::platform {

enum class HexCase { lower, upper };

// The digit of the low four bits.
inline char hex_digit(unsigned value, HexCase letters = HexCase::lower) {
    return (letters == HexCase::lower ? "0123456789abcdef" : "0123456789ABCDEF")[value & 0xF];
}

inline void append_hex_byte(std::string& out, unsigned char byte, HexCase letters = HexCase::lower) {
    out += hex_digit(byte >> 4, letters);
    out += hex_digit(byte, letters);
}

}  // namespace molvex::platform
