#include "core/Transcription/WhisperLanguage.h"

#include "core/text/UnicodeText.h"

namespace lumivane::WhisperLanguage {

const std::vector<std::pair<std::string, std::string>>& common() {
    static const std::vector<std::pair<std::string, std::string>> languages = {
        {"auto", "Detect automatically"}, {"en", "English"}, {"es", "Spanish"}, {"fr", "French"},
        {"de", "German"}, {"pt", "Portuguese"}, {"it", "Italian"}, {"nl", "Dutch"}, {"pl", "Polish"},
        {"tr", "Turkish"}, {"ru", "Russian"}, {"ar", "Arabic"}, {"hi", "Hindi"}, {"zh", "Chinese"},
        {"ja", "Japanese"}, {"ko", "Korean"}};
    return languages;
}

namespace {
std::string normalized(std::string_view code) { return text::lowercased(text::trimmed(code)); }
} // namespace

bool isCommon(std::string_view code) {
    const auto key = normalized(code);
    for (const auto& [known, name] : common())
        if (known == key) return true;
    return false;
}

std::string displayName(std::string_view code) {
    const auto key = normalized(code);
    for (const auto& [known, name] : common())
        if (known == key) return name;
    return key.empty() ? "Detect automatically" : key;
}

} // namespace lumivane::WhisperLanguage
