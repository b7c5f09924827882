#include "core/text/IcuRegex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <stdexcept>

namespace lumivane::text {

struct IcuRegex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {
icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}
std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}
std::vector<std::string> groups(icu::RegexMatcher& matcher) {
    std::vector<std::string> out;
    UErrorCode status = U_ZERO_ERROR;
    for (int32_t i = 0; i <= matcher.groupCount(); ++i) {
        status = U_ZERO_ERROR;
        const auto g = matcher.group(i, status);
        out.push_back(U_SUCCESS(status) ? utf8(g) : std::string());
    }
    return out;
}
} // namespace

IcuRegex::IcuRegex(std::string_view pattern, unsigned flags) : impl_(std::make_unique<Impl>()) {
    uint32_t icuFlags = 0;
    if (flags & caseInsensitive) icuFlags |= UREGEX_CASE_INSENSITIVE;
    if (flags & dotAll) icuFlags |= UREGEX_DOTALL;
    if (flags & multiline) icuFlags |= UREGEX_MULTILINE;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    impl_->pattern.reset(icu::RegexPattern::compile(unicode(pattern), icuFlags, parseError, status));
    if (U_FAILURE(status)) throw std::logic_error("invalid regular expression: " + std::string(pattern));
}

IcuRegex::~IcuRegex() = default;

bool IcuRegex::matches(std::string_view text) const { return wholeMatch(text).has_value(); }

bool IcuRegex::find(std::string_view text) const { return firstMatch(text).has_value(); }

std::optional<std::vector<std::string>> IcuRegex::wholeMatch(std::string_view text) const {
    const auto input = unicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(input, status));
    if (U_FAILURE(status)) return std::nullopt;
    if (!matcher->matches(status) || U_FAILURE(status)) return std::nullopt;
    return groups(*matcher);
}

std::optional<std::vector<std::string>> IcuRegex::firstMatch(std::string_view text) const {
    const auto input = unicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(input, status));
    if (U_FAILURE(status)) return std::nullopt;
    if (!matcher->find(status) || U_FAILURE(status)) return std::nullopt;
    return groups(*matcher);
}

std::string IcuRegex::replaceAll(std::string_view text, std::string_view replacement) const {
    const auto input = unicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(input, status));
    if (U_FAILURE(status)) return std::string(text);
    const auto out = matcher->replaceAll(unicode(replacement), status);
    return U_FAILURE(status) ? std::string(text) : utf8(out);
}

std::string IcuRegex::replaceFirst(std::string_view text, std::string_view replacement) const {
    const auto input = unicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(input, status));
    if (U_FAILURE(status)) return std::string(text);
    const auto out = matcher->replaceFirst(unicode(replacement), status);
    return U_FAILURE(status) ? std::string(text) : utf8(out);
}

} // namespace lumivane::text
