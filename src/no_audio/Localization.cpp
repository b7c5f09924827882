#include "no_audio/Localization.h"

#include "core/Localization/Localization.h"

#include <libintl.h>

namespace lumivane {

NoAudioLocalizationBundle NoAudioLocalizationBundle::catalogues(std::string domain,
                                                                const std::filesystem::path& directory) {
    bindtextdomain(domain.c_str(), directory.c_str());
    bind_textdomain_codeset(domain.c_str(), "UTF-8");
    NoAudioLocalizationBundle bundle;
    bundle.domain_ = std::move(domain);
    return bundle;
}

std::string NoAudioLocalizationBundle::text(const std::string& english) const {
    if (!domain_ || english.empty())
        return english;
    return dgettext(domain_->c_str(), english.c_str());
}

std::string noAudioLocalizedText(const std::string& english) {
    return localizedText(NoAudioLocalizationBundle::textDomain, english);
}

} // namespace lumivane
