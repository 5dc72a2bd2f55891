#include <gtest/gtest.h>

#include "system/unicode.h"

namespace molvex::system {
namespace {

TEST(UnicodeLower, FullMappingBeyondAscii) {
    const struct {
        const char* text;
        const char* lower;
    } cases[] = {
        {R"(C:\WINDOWS\Molvex)", R"(c:\windows\molvex)"},
        {"ÄÖÜ ÉÈ", "äöü éè"},
        {"ΑΒΓ", "αβγ"},
        {"ЖУК", "жук"},
        {"İ", "i\xCC\x87"},  // dotted capital I lower-cases to two code points
        {"\xE2\x84\xAA", "k"},  // KELVIN SIGN
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // DESERET CAPITAL LONG I, outside the BMP
        {"ab\xFF", "ab\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(to_lower(c.text), c.lower) << c.text;
}

TEST(UnicodeWhiteSpace, TrimsEveryWhiteSpaceCharacterAtBothEnds) {
    const struct {
        const char* text;
        const char* trimmed;
    } cases[] = {
        {"  C:\\Program Files\\Molvex  ", "C:\\Program Files\\Molvex"},
        {"C:\\Molvex\t", "C:\\Molvex"},
        {"\xC2\xA0" "C:\\a b\xE3\x80\x80", "C:\\a b"},  // no-break space, ideographic space
        {"\n\r\v\f", ""},
        {"", ""},
        {"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"},  // zero width space is not White_Space
    };
    for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
}

}  // namespace
}  // namespace molvex::system
