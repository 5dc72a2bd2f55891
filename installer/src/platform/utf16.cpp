// Portable: UTF-8 and UTF-16 conversions, with U+FFFD for ill-formed input where asked.
#include "platform/utf16.h"

#include <cstdint>

namespace molvex::platform {

namespace {

// U+FFFD, which every lossy conversion here writes in place of ill-formed input.
constexpr char32_t replacement = 0xFFFD;

}  // namespace

// A stray continuation byte (0x80–0xBF), 0xC0, 0xC1 or 0xF5 and above is rejected after consuming
// that one byte. Callers must keep i below text.size(), because the lead byte is read without a
// check.
char32_t decode_utf8(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i++);
    if (lead < 0x80) return lead;
    int length = 0;
    char32_t code = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 1, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 2, code = lead & 0x0F;
        // The narrowed second-byte ranges reject overlong forms (E0, F0), surrogates (ED) and
        // values above U+10FFFF (F4).
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 3, code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return replacement;
    }
    for (int k = 0; k < length; ++k) {
        // A bad or missing continuation byte is not consumed. The bytes read so far become one
        // U+FFFD, and the bad byte starts the next decode: E2 82 41 gives U+FFFD then 'A'.
        if (i >= text.size() || byte(i) < low || byte(i) > high) return replacement;
        // Worked example: for E2 82 AC, code starts at 2, becomes 0x82, then (0x82 << 6) | 0x2C =
        // 0x20AC.
        code = (code << 6) | (byte(i++) & 0x3F);
        // Only the first continuation byte has a narrowed range.
        low = 0x80, high = 0xBF;
    }
    return code;
}

// The value is not range-checked: a surrogate value gets the three-byte form, which utf16_to_wtf8
// relies on.
void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

namespace {

// Converts UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD, or ends the conversion
// with nothing when strict.
std::optional<std::string> from_utf16(std::u16string_view text, bool strict) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and i skips the low half.
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            if (strict) return std::nullopt;
            append_utf8(out, replacement);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

}  // namespace

std::u16string utf8_to_utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    for (std::size_t i = 0; i < text.size();) {
        // A lone surrogate in the three-byte form that utf16_to_wtf8 writes.
        if (i + 2 < text.size() && byte(i) == 0xED && byte(i + 1) >= 0xA0 && byte(i + 1) <= 0xBF && byte(i + 2) >= 0x80 &&
            byte(i + 2) <= 0xBF) {
            // This runs before decode_utf8, which would reject ED A0. ED A0 80 gives 0xD000 |
            // (0x20 << 6) | 0 = 0xD800.
            out += static_cast<char16_t>(0xD000 | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F));
            i += 3;
            continue;
        }
        const char32_t code = decode_utf8(text, i);
        if (code >= 0x10000) {
            // 0x1F600 − 0x10000 = 0xF600, which splits into 0xD800 + 0x3D = D83D and 0xDC00 +
            // 0x200 = DE00.
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

// When not strict, from_utf16 returns a string on every path, so the dereference always has a
// value.
std::string utf16_to_utf8_lossy(std::u16string_view text) { return *from_utf16(text, false); }

// Unlike the lossy form, an unpaired surrogate keeps its own value here rather than becoming
// U+FFFD.
std::string utf16_to_wtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00));
        } else {
            append_utf8(out, unit);  // a lone surrogate gets the three-byte form of its value
        }
    }
    return out;
}

std::optional<std::string> utf16_to_utf8_strict(std::u16string_view text) { return from_utf16(text, true); }

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Well-formed input comes back byte for byte; each ill-formed subpart becomes EF BF BD.
    for (std::size_t i = 0; i < bytes.size();) append_utf8(out, decode_utf8(bytes, i));
    return out;
}

std::vector<std::byte> utf16le_bytes(std::u16string_view units) {
    std::vector<std::byte> bytes;
    bytes.reserve(units.size() * 2);
    for (const char16_t unit : units) {
        // The low byte is written first: u'é' (0x00E9) becomes E9 00.
        bytes.push_back(static_cast<std::byte>(unit & 0xFF));
        bytes.push_back(static_cast<std::byte>(unit >> 8));
    }
    return bytes;
}

std::u16string utf16le_units(std::span<const std::byte> bytes) {
    // Integer division drops an odd last byte: five bytes give two units.
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(std::to_integer<unsigned>(bytes[2 * i]) |
                                         (std::to_integer<unsigned>(bytes[2 * i + 1]) << 8));
    }
    return units;
}

}  // namespace molvex::platform
