#pragma once

#include "audio/AudioFormat.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace lumivane {

// Joins a chunk folder (000000.wav, 000001.wav, …) into one canonical WAV file, refusing anything that
// would put a hole or a shift into the timeline. The output appears only complete, synced and verified;
// an existing file is never replaced. The chunk folder is only read.
namespace ChunkedWaveAssembler {

// Returns the frames in the assembled file. Throws CaptureError or the file system's error.
std::int64_t assemble(const std::filesystem::path& chunksAt, const std::filesystem::path& outputURL,
                      const AudioFormat& format, std::optional<std::int64_t> expectedFrames,
                      bool skipUnreadableChunks);

} // namespace ChunkedWaveAssembler

} // namespace lumivane
