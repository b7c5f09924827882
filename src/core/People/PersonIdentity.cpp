#include "core/People/PersonIdentity.h"

#include "core/base/Text.h"
#include "core/text/UnicodeText.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace lumivane {

std::string PersonIdentity::foldedName(std::string_view name) {
    const std::string words = text::joined(text::splitOnWhitespace(name), " ");
    auto unicode = icu::UnicodeString::fromUTF8(nfcNormalized(words));
    unicode.foldCase(U_FOLD_CASE_DEFAULT);
    std::string folded;
    unicode.toUTF8String(folded);
    return folded;
}

} // namespace lumivane
