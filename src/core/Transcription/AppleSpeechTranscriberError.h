#pragma once

#include <stdexcept>
#include <string>

namespace lumivane {

// How on-device transcription and the reservation of speech languages end when they cannot go on.
class AppleSpeechTranscriberError : public std::runtime_error {
public:
    enum class Case { localeUnsupported, unavailable, assetsUnavailable, languagesFull };

    // `localeIdentifier` is the configured locale's identifier ("en_US"); the text names it.
    static AppleSpeechTranscriberError localeUnsupported(const std::string& localeIdentifier);
    static AppleSpeechTranscriberError unavailable();
    static AppleSpeechTranscriberError assetsUnavailable();
    // `freedSome`: whether a reservation was released to make room; only then is a retry promised.
    static AppleSpeechTranscriberError languagesFull(bool freedSome);

    Case errorCase() const { return case_; }
    const std::string& localeIdentifier() const { return locale_; }
    bool freedSome() const { return freedSome_; }

    // The display name of a locale identifier in the current locale, or the identifier itself.
    static std::string displayName(const std::string& localeIdentifier);

    friend bool operator==(const AppleSpeechTranscriberError& a, const AppleSpeechTranscriberError& b) {
        return a.case_ == b.case_ && a.locale_ == b.locale_;
    }

private:
    AppleSpeechTranscriberError(Case value, std::string message, std::string locale = {}, bool freedSome = false)
        : std::runtime_error(std::move(message)), case_(value), locale_(std::move(locale)), freedSome_(freedSome) {}
    Case case_;
    std::string locale_;
    bool freedSome_;
};

} // namespace lumivane
