#include "core/Localization/LocalizedFormat.h"

#include "core/Localization/Localization.h"

namespace lumivane {

std::string fillPlaces(std::string_view text, const std::vector<TextArgument>& arguments) {
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '%' && next < arguments.size()) {
            const auto rest = text.substr(i);
            const bool number = rest.starts_with("%lld");
            if (number || rest.starts_with("%@")) {
                const auto& argument = arguments[next++];
                if (const auto* whole = std::get_if<long long>(&argument)) out += std::to_string(*whole);
                else out += std::get<std::string>(argument);
                i += number ? 4 : 2;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

std::string LFormat(std::string_view english, const std::vector<TextArgument>& arguments) {
    return fillPlaces(L(english), arguments);
}

} // namespace lumivane
