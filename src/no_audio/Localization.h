#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lumivane {

// Where no-audio texts are translated, looked up by their English wording.
class NoAudioLocalizationBundle {
public:
    // The module's text domain; the application binds it to its catalogue folder at start-up.
    static constexpr const char* textDomain = "lumivane-no_audio";

    // English only: every key answers with itself.
    NoAudioLocalizationBundle() = default;
    // The catalogues of `domain` below `directory` (<directory>/<language>/LC_MESSAGES/<domain>.mo), for
    // the current locale, whatever the language gate says.
    static NoAudioLocalizationBundle catalogues(std::string domain, const std::filesystem::path& directory);

    // The text for `english`; the key itself when no translation exists.
    std::string text(const std::string& english) const;

private:
    std::optional<std::string> domain_;
};

// The module's own lookup: translated only while the language gate is open.
std::string noAudioLocalizedText(const std::string& english);

} // namespace lumivane
