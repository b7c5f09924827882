#include "core/Models/AudioChannel.h"

namespace lumivane {

std::string_view rawValue(AudioChannel channel) {
    return channel == AudioChannel::microphone ? "microphone" : "system";
}

template <>
std::optional<AudioChannel> fromRaw<AudioChannel>(std::string_view raw) {
    for (auto channel : allAudioChannels) {
        if (rawValue(channel) == raw) return channel;
    }
    return std::nullopt;
}

std::string_view artifactFileName(AudioChannel channel) {
    return channel == AudioChannel::microphone ? "mic.wav" : "system.wav";
}

std::string_view speakerLabel(AudioChannel channel) { return channel == AudioChannel::microphone ? "Me" : "Them"; }

} // namespace lumivane
