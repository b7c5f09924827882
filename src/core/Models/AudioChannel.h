#pragma once

#include "core/base/RawValue.h"

#include <array>
#include <string_view>

namespace lumivane {

// The two channels of a recording: the user's microphone and the call's audio.
enum class AudioChannel { microphone, system };

inline constexpr std::array<AudioChannel, 2> allAudioChannels{AudioChannel::microphone, AudioChannel::system};

std::string_view rawValue(AudioChannel channel);
template <>
std::optional<AudioChannel> fromRaw<AudioChannel>(std::string_view raw);

// "mic.wav" or "system.wav": the channel's audio file in the meeting folder.
std::string_view artifactFileName(AudioChannel channel);
// "Me" or "Them": the label a new transcript line of the channel starts with.
std::string_view speakerLabel(AudioChannel channel);

} // namespace lumivane
