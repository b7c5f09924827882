#include "core/localization/Localized.h"

#include <libintl.h>

namespace lumivane {

namespace {
constexpr const char* coreDomain = "lumivane-core";
}

std::string localized(const char* english) {
    return dgettext(coreDomain, english);
}

std::string fillPlaces(std::string_view text, const std::vector<TextArgument>& arguments) {
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '%' && next < arguments.size()) {
            const auto rest = text.substr(i);
            if (rest.starts_with("%lld")) {
                const auto& argument = arguments[next++];
                if (const auto* number = std::get_if<long long>(&argument)) out += std::to_string(*number);
                else out += std::get<std::string>(argument);
                i += 4;
                continue;
            }
            if (rest.starts_with("%@")) {
                const auto& argument = arguments[next++];
                if (const auto* textValue = std::get_if<std::string>(&argument)) out += *textValue;
                else out += std::to_string(std::get<long long>(argument));
                i += 2;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

std::string localizedFormat(const char* english, const std::vector<TextArgument>& arguments) {
    return fillPlaces(localized(english), arguments);
}

} // namespace lumivane
