#pragma once

#include <functional>
#include <string_view>

namespace lumivane {

// Where the audio module's diagnostic lines go: by default standard error, prefixed with the category.
using AudioLogHandler = std::function<void(std::string_view category, std::string_view message)>;

void setAudioLogHandler(AudioLogHandler handler); // an empty handler restores the default
void audioLog(std::string_view category, std::string_view message);

} // namespace lumivane
