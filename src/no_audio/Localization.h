#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace lumivane {

// Where the no-audio texts are translated: a gettext text domain with its catalogue folder, looked up by
// the English text. An English-only bundle answers every key with itself.
class NoAudioLocalizationBundle {
public:
    static constexpr const char* textDomain = "lumivane-no_audio";

    // English only.
    NoAudioLocalizationBundle() = default;
    // Translations from the catalogues below `directory` (<directory>/<language>/LC_MESSAGES/<domain>.mo)
    // for the current locale; none given: the system's catalogue folder.
    static NoAudioLocalizationBundle catalogues(std::optional<std::filesystem::path> directory);

    // The text for `english` in the current locale; the key itself when no translation exists.
    std::string text(const std::string& english) const;
    bool isEnglishOnly() const { return englishOnly_; }

private:
    bool englishOnly_ = true;
};

// The application tells the module whether languages other than English are open; read once, on the
// first lookup. Until then (and without it) the texts stay English.
void setNoAudioLanguageGate(std::function<bool()> isOpen);

// The module's catalogue folder: share/locale beside the installed program, when present.
std::optional<std::filesystem::path> noAudioModuleCatalogues();

// The bundle every NoAudioWords text comes from, decided once.
const NoAudioLocalizationBundle& noAudioLocalizationBundle();

} // namespace lumivane
