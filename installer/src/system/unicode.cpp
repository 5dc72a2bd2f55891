/*
 * Text helpers on UTF-8. to_lower decodes one code point at a time and maps it first through
 * special_lower, whose entries lower to two code points, then through the one-to-one single_lower
 * by binary search. equal_ignoring_ascii_case folds only A to Z. trim_white_space keeps the bytes
 * from the first non-white code point to the end of the last one.
 */
#include "system/unicode.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/utf16.h"

namespace molvex::system {
namespace {

struct LowerMapping {
    char32_t from;
    char32_t to;
};

struct SpecialLower {
    char32_t from;
    std::array<char32_t, 2> to;
};

#include "system/unicode_lower_table.inc"

}  // namespace

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // std::ranges::equal also demands equal lengths. Bytes from 0x80 up never fold, so a multibyte
    // character matches only itself.
    return std::ranges::equal(a, b, [&](char x, char y) { return fold(x) == fold(y); });
}

std::string to_lower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = platform::decode_utf8(text, pos);
        auto special = std::find_if(std::begin(special_lower), std::end(special_lower),
                                    [cp](const SpecialLower& m) { return m.from == cp; });
        // special_lower is searched first, so its mapping wins for any code point it lists; both
        // entries of its target are appended.
        if (special != std::end(special_lower)) {
            for (char32_t c : special->to) platform::append_utf8(out, c);
            continue;
        }
        // std::lower_bound needs single_lower sorted by from in ascending order; a code point it
        // lacks is written back unchanged.
        auto single = std::lower_bound(std::begin(single_lower), std::end(single_lower), cp,
                                       [](const LowerMapping& m, char32_t c) { return m.from < c; });
        platform::append_utf8(out, single != std::end(single_lower) && single->from == cp ? single->to : cp);
    }
    return out;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string trim_white_space(std::string_view text) {
    // Cut by byte offsets so that nothing between the ends is re-encoded.
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t at = pos;
        if (!is_white_space(platform::decode_utf8(text, pos))) {
            begin = std::min(begin, at);
            end = pos;
        }
    }
    return begin < end ? std::string(text.substr(begin, end - begin)) : std::string();
}

}  // namespace molvex::system
