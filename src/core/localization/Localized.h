#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumivane {

// Texts of the core library are looked up by their English wording in the "lumivane-core" gettext
// domain; without a translation the English text itself is shown.
std::string localized(const char* english);

// One value put into a looked-up text: a whole number fills "%lld", a text fills "%@", in order.
using TextArgument = std::variant<long long, std::string>;

// Looks `english` up and fills its "%lld" and "%@" places with `arguments`, in order. A place
// without an argument is left as written.
std::string localizedFormat(const char* english, const std::vector<TextArgument>& arguments);

// Fills the places of an already looked-up text.
std::string fillPlaces(std::string_view text, const std::vector<TextArgument>& arguments);

} // namespace lumivane
