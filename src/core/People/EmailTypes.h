#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// The keyed code of a normalised e-mail address: 43 URL-safe Base64 characters (an HMAC-SHA256
// value without padding). Stored instead of the address.
class EmailCode {
public:
    static std::optional<EmailCode> validating(std::string_view text);
    const std::string& value() const { return value_; }
    auto operator<=>(const EmailCode&) const = default;

private:
    explicit EmailCode(std::string value) : value_(std::move(value)) {}
    std::string value_;
};

// An e-mail address sealed with the people key: canonical standard Base64 of more than 28 bytes.
class SealedEmail {
public:
    static std::optional<SealedEmail> validating(std::string_view text);
    const std::string& value() const { return value_; }
    bool operator==(const SealedEmail&) const = default;

private:
    explicit SealedEmail(std::string value) : value_(std::move(value)) {}
    std::string value_;
};

// An e-mail domain, trimmed, lower-cased, without trailing dots.
class EmailDomain {
public:
    static std::optional<EmailDomain> make(std::string_view text);
    const std::string& value() const { return value_; }
    auto operator<=>(const EmailDomain&) const = default;

private:
    explicit EmailDomain(std::string value) : value_(std::move(value)) {}
    std::string value_;
};

struct PeopleAddress {
    // Trimmed, without a leading "mailto:" (any case), lower-cased; nothing unless at most 320 bytes,
    // exactly one "@" with text on both sides, and no white space, line break or control character.
    static std::optional<std::string> normalized(std::optional<std::string_view> text);
    // The domain after the "@" of the normalised address.
    static std::optional<EmailDomain> domain(std::string_view address);
};

} // namespace lumivane
