/*
 * Checks the text helpers: system error messages, conversions between UTF-8, UTF-16 and WTF-8
 * together with how each handles ill-formed input, and a SHA-256 digest fed in parts.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/digest.h"
#include "platform/error.h"
#include "platform/utf16.h"

namespace molvex::platform {
namespace {

// error_text takes system_message, trims its trailing CRLF and appends "(os error N)". The loop
// requires that each listed code has a real message ending in a full stop.
TEST(ErrorText, IsTheSystemMessageTrimmedThenTheCode) {
    EXPECT_EQ(error_text({2}), "The system cannot find the file specified. (os error 2)");
    EXPECT_EQ(error_text({32}),
              "The process cannot access the file because it is being used by another process. (os error 32)");
    EXPECT_EQ(system_message(5), "Access is denied.\r\n");
    for (const std::uint32_t code : {2u, 3u, 5u, 32u, 80u, 112u, 123u, 145u, 183u, 267u}) {
        const std::string text = error_text({code});
        EXPECT_FALSE(text.starts_with("Unknown")) << code;
        EXPECT_TRUE(text.ends_with(". (os error " + std::to_string(code) + ")")) << text;
    }
}

TEST(Utf16, ConvertsBothWaysAndMarksIllFormedText) {
    const std::string text = "Molvex \xC3\x84 \xE2\x82\xAC \xF0\x9F\x98\x80";  // Ä € 😀
    const std::u16string units = utf8_to_utf16(text);
    EXPECT_EQ(units, u"Molvex \u00C4 \u20AC \U0001F600");
    EXPECT_EQ(utf16_to_utf8_lossy(units), text);
    EXPECT_EQ(utf16_to_utf8_strict(units), text);

    // For a lone high surrogate, the lossy conversion puts U+FFFD in its place and the strict
    // conversion returns nullopt.
    const std::u16string lone{u'a', static_cast<char16_t>(0xD800), u'b'};
    EXPECT_EQ(utf16_to_utf8_lossy(lone), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(utf16_to_utf8_strict(lone), std::nullopt);

    // Kept exactly, a lone surrogate goes back to the system as the same code unit.
    const std::u16string lone_pair{static_cast<char16_t>(0xDC01), u'a', static_cast<char16_t>(0xDBFF)};
    // WTF-8 writes each surrogate as its own three-byte sequence, so converting back restores the
    // exact units. For well-formed input the result equals UTF-8.
    EXPECT_EQ(utf16_to_wtf8(lone_pair), "\xED\xB0\x81" "a\xED\xAF\xBF");
    EXPECT_EQ(utf8_to_utf16(utf16_to_wtf8(lone_pair)), lone_pair);
    EXPECT_EQ(utf16_to_wtf8(units), text);

    // Each maximal ill-formed part becomes one U+FFFD.
    EXPECT_EQ(utf8_lossy("a\xFF" "b\xE2\x82" "c\xED\xA0\x80"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(utf8_to_utf16("\xC0\xAF"), u"\uFFFD\uFFFD");
}

TEST(Sha256, DigestsChunkedInputAsOneStream) {
    Sha256 digest;
    const std::string parts[] = {"a", "bc"};
    // Feeding "a" and then "bc" must give the digest of the three bytes taken at once. A Sha256
    // that is never updated finishes with the digest of empty input.
    for (const auto& part : parts) digest.update(std::as_bytes(std::span(part)));
    EXPECT_EQ(to_lower_hex(digest.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(to_lower_hex(Sha256().finish()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace molvex::platform
