#pragma once

#include <string>
#include <string_view>

namespace lumivane {

// The application's texts, looked up by their English wording in the "lumivane-app" text domain.
std::string appText(std::string_view english);

} // namespace lumivane
