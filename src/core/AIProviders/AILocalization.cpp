#include "core/AIProviders/AILocalization.h"

#include "core/Localization/Localization.h"

namespace lumivane {

std::string aiText(std::string_view english) { return localizedText("lumivane-ai", english); }

} // namespace lumivane
