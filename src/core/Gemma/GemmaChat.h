#pragma once

#include <string>
#include <string_view>

namespace lumivane {

// The chat turn markers of the Gemma family, and the cleaning of its answers.
namespace GemmaChat {

// The user turn holding `body`, followed by the opening of the model's turn.
std::string wrap(std::string_view body);
// The answer without closed thought blocks, trimmed of white space and line breaks.
std::string clean(std::string_view answer);

} // namespace GemmaChat

} // namespace lumivane
