#include "core/Transcription/AppleSpeechTranscriberError.h"

#include "core/Localization/Localization.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace lumivane {

std::string AppleSpeechTranscriberError::displayName(const std::string& localeIdentifier) {
    const icu::Locale locale(localeIdentifier.c_str());
    if (locale.isBogus() || std::string(locale.getLanguage()).empty()) return localeIdentifier;
    // ICU echoes a language it has no name for; then the identifier itself reads best.
    icu::UnicodeString languageName;
    locale.getDisplayLanguage(icu::Locale::getDefault(), languageName);
    std::string languageText;
    languageName.toUTF8String(languageText);
    if (languageText == locale.getLanguage()) return localeIdentifier;
    icu::UnicodeString name;
    locale.getDisplayName(icu::Locale::getDefault(), name);
    std::string text;
    name.toUTF8String(text);
    if (text.empty() || text == locale.getName() || text == localeIdentifier) return localeIdentifier;
    return text;
}

AppleSpeechTranscriberError AppleSpeechTranscriberError::localeUnsupported(const std::string& localeIdentifier) {
    return {Case::localeUnsupported,
            L("The on-device recogniser does not support ") + displayName(localeIdentifier) +
                L(". Pick another language or choose Whisper."),
            localeIdentifier};
}

AppleSpeechTranscriberError AppleSpeechTranscriberError::unavailable() {
    return {Case::unavailable, L("The on-device recogniser is not available on this computer. Choose Whisper in "
                                 "Settings, or install its speech models.")};
}

AppleSpeechTranscriberError AppleSpeechTranscriberError::assetsUnavailable() {
    return {Case::assetsUnavailable,
            L("The on-device recogniser's speech models are not ready. Install them and try again.")};
}

AppleSpeechTranscriberError AppleSpeechTranscriberError::languagesFull(bool freedSome) {
    return {Case::languagesFull,
            freedSome ? L("Speech languages are full. Lumivane freed some and will try again.")
                      : L("Speech languages are full, and none of them could be freed. Try again later."),
            {}, freedSome};
}

} // namespace lumivane
