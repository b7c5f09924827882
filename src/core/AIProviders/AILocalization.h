#pragma once

#include <string>
#include <string_view>

namespace lumivane {

// The AI providers' and Ask's own texts (text domain "lumivane-ai"), looked up by their English wording.
std::string aiText(std::string_view english);

} // namespace lumivane
