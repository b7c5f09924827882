#include "core/Processing/NoteLanguageChoice.h"

#include "core/Localization/Localization.h"
#include "core/Transcription/WhisperLanguage.h"
#include "core/text/UnicodeText.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace lumivane::NoteLanguageChoice {

std::string normalized(std::string_view stored) {
    auto choice = text::lowercased(text::trimmed(stored));
    if (choice.empty() || choice == "auto") return std::string(sameAsMeeting);
    return choice;
}

std::vector<std::string> options(std::string_view current) {
    const auto choice = normalized(current);
    std::vector<std::string> list = {std::string(sameAsMeeting)};
    if (choice != sameAsMeeting && !WhisperLanguage::isCommon(choice)) list.push_back(choice);
    for (const auto& [code, name] : WhisperLanguage::common())
        if (code != "auto") list.push_back(code);
    return list;
}

std::string label(std::string_view stored, std::string_view locale) {
    const auto choice = normalized(stored);
    if (choice == sameAsMeeting) return L("Same as the meeting");
    if (WhisperLanguage::isCommon(choice)) return WhisperLanguage::displayName(choice);
    const icu::Locale language(choice.c_str());
    const icu::Locale display(std::string(locale).c_str());
    icu::UnicodeString name;
    language.getDisplayLanguage(display, name);
    std::string out;
    name.toUTF8String(out);
    // ICU echoes the code back when it knows no name for it.
    if (out.empty() || text::lowercased(out) == choice) return choice;
    return out;
}

std::optional<std::string> promptLanguage(std::string_view stored) {
    const auto choice = normalized(stored);
    if (choice == sameAsMeeting) return std::nullopt;
    return label(choice, "en_US");
}

} // namespace lumivane::NoteLanguageChoice
