#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace lumivane {

// Why an on-device model call failed, as the writer and its callers act on it. `other` keeps the error's
// domain and code, never its text.
struct OnDeviceModelFailure {
    enum class Kind {
        other,
        contextOverflow,
        guardrail,
        refusal,
        rateLimited,
        busy,
        timeout,
        modelUnavailable,
        unsupportedLanguage,
        unsupported,
        decoding,
        cancelled,
    };

    Kind kind = Kind::other;
    std::string domain;       // `other` only
    std::int64_t code = 0;    // `other` only

    OnDeviceModelFailure() = default;
    OnDeviceModelFailure(Kind kind) : kind(kind) {} // NOLINT: a case reads as its failure
    static OnDeviceModelFailure other(std::string domain, std::int64_t code);

    std::string name() const;
    bool isDecline() const { return kind == Kind::guardrail || kind == Kind::refusal; }
    bool isModelWide() const;
    // "category=<name>", or "category=other domain=<filtered domain> code=<code>".
    std::string logFields() const;

    static OnDeviceModelFailure classify(std::exception_ptr error);
    static bool laterRetryMayHelp(std::exception_ptr error);

    friend bool operator==(const OnDeviceModelFailure& a, const OnDeviceModelFailure& b) {
        if (a.kind != b.kind) return false;
        return a.kind != Kind::other || (a.domain == b.domain && a.code == b.code);
    }
};

} // namespace lumivane
