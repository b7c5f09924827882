#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace lumivane {

struct RecoveredAudioChannel {
    std::filesystem::path outputURL;   // the channel file that now holds the channel's audio
    std::int64_t recoveredFrames = 0;  // frames in that file
    std::filesystem::path preservedChunkDirectory;            // left on disk as it was
    std::optional<std::filesystem::path> preservedCorruptOriginal; // where a replaced file was moved

    bool operator==(const RecoveredAudioChannel&) const = default;
};

struct DualChannelRecoveryResult {
    RecoveredAudioChannel microphone;
    RecoveredAudioChannel system;
    bool operator==(const DualChannelRecoveryResult&) const = default;
};

// Rebuilds channel files from the chunk folders a cut-off recording left behind. Never deletes recorded
// audio: chunk folders stay, and a replaced channel file is moved aside as "<stem>.corrupt-<UUID>.wav".
// Refuses links, folders where files belong, unexpected channel names and channels of two folders before
// touching anything. Blocks the calling thread.
namespace AudioCaptureRecovery {

// Whether the channel file's chunk folder can be listed and holds a ".wav" entry (any letter case).
bool hasRecoverableChunks(const std::filesystem::path& channelFile);

RecoveredAudioChannel recover(const std::filesystem::path& finalURL);

// "mic.wav" and "system.wav" of one meeting folder, each rebuilt from its own chunks.
DualChannelRecoveryResult recoverDualChannel(const std::filesystem::path& microphoneURL,
                                             const std::filesystem::path& systemURL);

// The microphone rebuilt from its chunks; the system channel replaced by silence of the same length.
DualChannelRecoveryResult recoverMicrophoneOnly(const std::filesystem::path& microphoneURL,
                                                const std::filesystem::path& systemURL);

} // namespace AudioCaptureRecovery

} // namespace lumivane
