// Stand-in machine: comparing names without regard to case, the way Windows does.
#include <locale.h>
#include <wctype.h>

#include "platform/standin/machine.h"
#include "platform/utf16.h"

namespace molvex::platform::standin {

namespace {

// Windows upper-cases each UTF-16 code unit of the Basic Multilingual Plane by a fixed
// table; the host's Unicode locale gives the same simple mapping.
char16_t upper_unit(char16_t unit) {
    static const locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (unit >= 0xD800 && unit <= 0xDFFF) return unit;
    if (unit < 0x80 || !unicode) return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit;
    return static_cast<char16_t>(::towupper_l(static_cast<wint_t>(unit), unicode));
}

}  // namespace

bool same_name(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Names that are not valid text match only byte for byte.
    if (utf8_lossy(a) != a || utf8_lossy(b) != b) return false;
    const std::u16string left = utf8_to_utf16(a);
    const std::u16string right = utf8_to_utf16(b);
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (upper_unit(left[i]) != upper_unit(right[i])) return false;
    }
    return true;
}

}  // namespace molvex::platform::standin
