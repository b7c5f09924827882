#pragma once

#include <string>
#include <string_view>

namespace lumivane {

// A failure text fit to store and show: white space collapsed to single spaces, words that look like
// keys or tokens replaced by "[key]", at most 300 characters.
std::string sanitizedEnhancementFailure(std::string_view text);

} // namespace lumivane
