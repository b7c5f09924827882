#pragma once

#include <filesystem>
#include <optional>

namespace lumivane {

// The longer of two channel files that can be read, in seconds; none when neither can.
std::optional<double> recordedAudioSeconds(const std::filesystem::path& microphone,
                                           const std::filesystem::path& system);

} // namespace lumivane
