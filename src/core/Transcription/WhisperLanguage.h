#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumivane {

// The common transcription languages and their names; the code itself goes to the tool unchanged.
namespace WhisperLanguage {

const std::vector<std::pair<std::string, std::string>>& common();
bool isCommon(std::string_view code);
std::string displayName(std::string_view code);

} // namespace WhisperLanguage
} // namespace lumivane
