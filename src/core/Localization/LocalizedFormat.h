#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumivane {

// One value put into a looked-up text: a whole number fills "%lld", a text fills "%@", in order.
using TextArgument = std::variant<long long, std::string>;

// Fills the "%lld" and "%@" places of an already looked-up text with `arguments`, in order. A place
// without an argument is left as written.
std::string fillPlaces(std::string_view text, const std::vector<TextArgument>& arguments);

// The core module's lookup of a composed text: L(english), then its places filled.
std::string LFormat(std::string_view english, const std::vector<TextArgument>& arguments);

} // namespace lumivane
