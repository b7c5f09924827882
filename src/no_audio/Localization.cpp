#include "no_audio/Localization.h"

#include <libintl.h>

#include <mutex>
#include <system_error>

namespace lumivane {

namespace {

std::mutex& gateLock() {
    static std::mutex lock;
    return lock;
}

std::function<bool()>& gateReader() {
    static std::function<bool()> reader;
    return reader;
}

} // namespace

NoAudioLocalizationBundle NoAudioLocalizationBundle::catalogues(std::optional<std::filesystem::path> directory) {
    // One process-wide binding per text domain; gettext keeps it for the life of the process.
    static std::once_flag bound;
    std::call_once(bound, [&directory] {
        if (directory) bindtextdomain(textDomain, directory->c_str());
        bind_textdomain_codeset(textDomain, "UTF-8");
    });
    NoAudioLocalizationBundle bundle;
    bundle.englishOnly_ = false;
    return bundle;
}

std::string NoAudioLocalizationBundle::text(const std::string& english) const {
    if (englishOnly_ || english.empty()) return english;
    return dgettext(textDomain, english.c_str());
}

void setNoAudioLanguageGate(std::function<bool()> isOpen) {
    std::lock_guard guard(gateLock());
    gateReader() = std::move(isOpen);
}

std::optional<std::filesystem::path> noAudioModuleCatalogues() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    const auto folder = program.parent_path().parent_path() / "share" / "locale";
    if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
    return folder;
}

const NoAudioLocalizationBundle& noAudioLocalizationBundle() {
    static const NoAudioLocalizationBundle bundle = [] {
        std::function<bool()> reader;
        {
            std::lock_guard guard(gateLock());
            reader = gateReader();
        }
        if (reader && reader()) return NoAudioLocalizationBundle::catalogues(noAudioModuleCatalogues());
        return NoAudioLocalizationBundle();
    }();
    return bundle;
}

} // namespace lumivane
