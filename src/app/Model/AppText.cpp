#include "app/Model/AppText.h"

#include "core/Localization/Localization.h"

namespace lumivane {

std::string appText(std::string_view english) {
    return localizedText("lumivane-app", english);
}

} // namespace lumivane
