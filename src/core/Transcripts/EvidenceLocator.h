#pragma once

#include "core/Models/TranscriptDocument.h"
#include "core/Transcripts/EvidenceExcerpt.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lumivane {

// Finds the transcript passage behind a note point or an answer that carries a moment of the
// recording. Segments may come in any order; they are read in order of their start.
struct EvidenceLocator {
    // The run of one to five segments near the moment whose words best match `text`; the segment at
    // the moment when no run matches well enough or `text` has no word of four characters or more.
    static std::optional<EvidenceExcerpt> excerpt(double seconds, std::string_view text,
                                                  const std::vector<TranscriptSegment>& segments,
                                                  std::int64_t neighbourWindowMilliseconds);
    // The segment said at the moment; nothing when there are no segments or that segment is empty.
    static std::optional<EvidenceExcerpt> excerpt(double seconds,
                                                  const std::vector<TranscriptSegment>& segments,
                                                  std::int64_t neighbourWindowMilliseconds);
};

} // namespace lumivane
