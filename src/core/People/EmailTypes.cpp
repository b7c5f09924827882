#include "core/People/EmailTypes.h"

#include "core/base/Base64.h"
#include "core/base/Text.h"

#include <algorithm>

namespace lumivane {

std::optional<EmailCode> EmailCode::validating(std::string_view text) {
    if (text.size() != 43) return std::nullopt;
    const bool valid = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
    if (!valid) return std::nullopt;
    return EmailCode(std::string(text));
}

std::optional<SealedEmail> SealedEmail::validating(std::string_view text) {
    const auto bytes = base64Decoded(text);
    if (!bytes || bytes->size() <= 28) return std::nullopt;
    return SealedEmail(std::string(text));
}

std::optional<EmailDomain> EmailDomain::make(std::string_view text) {
    auto value = lowercased(trimmedWhitespaceAndNewlines(text));
    while (!value.empty() && value.back() == '.') value.pop_back();
    if (value.empty() || value.size() > 253 || value.front() == '.') return std::nullopt;
    if (value.find('@') != std::string::npos || containsWhitespaceOrNewline(value) || containsControlCharacter(value)) {
        return std::nullopt;
    }
    return EmailDomain(std::move(value));
}

std::optional<std::string> PeopleAddress::normalized(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    auto value = trimmedWhitespaceAndNewlines(*text);
    if (value.size() >= 7 && lowercased(value.substr(0, 7)) == "mailto:") value.erase(0, 7);
    value = lowercased(value);
    if (value.size() > 320) return std::nullopt;
    const auto at = value.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == value.size() || value.find('@', at + 1) != std::string::npos) {
        return std::nullopt;
    }
    if (containsWhitespaceOrNewline(value) || containsControlCharacter(value)) return std::nullopt;
    return value;
}

std::optional<EmailDomain> PeopleAddress::domain(std::string_view address) {
    const auto normal = normalized(address);
    if (!normal) return std::nullopt;
    return EmailDomain::make(normal->substr(normal->rfind('@') + 1));
}

} // namespace lumivane
