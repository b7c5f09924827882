#pragma once

#include "core/Models/AudioChannel.h"
#include "core/Models/TranscriptDocument.h"
#include "core/concurrency/RunContext.h"

#include <filesystem>
#include <vector>

namespace lumivane {

// The seam between meeting processing and the speech-to-text engines: one channel's audio file in, that
// channel's transcript lines out.
//
// Every engine keeps this contract: times are whole milliseconds from the start of the given file, end
// never before start; every segment carries `channel` and that channel's default speaker ("Me", "Them");
// texts are trimmed and never empty; a channel without speech gives an empty list, not an error; a stop
// request ends the call with CancellationError.
class Transcriber {
public:
    virtual ~Transcriber() = default;
    virtual std::vector<TranscriptSegment> transcribe(const std::filesystem::path& audio, AudioChannel channel,
                                                      const RunContext& context) = 0;
};

} // namespace lumivane
