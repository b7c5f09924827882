#pragma once

#include "core/Library/ArtifactStore.h"
#include "core/Transcripts/CleanTranscriptDocument.h"
#include "core/base/RawValue.h"

#include <optional>
#include <string>

namespace lumivane {

class WordFixLayer;

// What a meeting's clean transcript says right now: read from the library, trusted only while it is
// fresh for transcript.json, with the meeting's word fixes and hand line edits laid over it. Nothing
// here writes or throws; every failure reads as none.
struct CleanTranscript {
    enum class Style { clean, raw };

    // The stored clean transcript when it is fresh for the stored raw transcript.
    static std::optional<CleanTranscriptDocument> freshDocument(const MeetingArtifacts& artifacts,
                                                                const ArtifactStore& store);
    // The fresh clean transcript as plain text, fixes and edits laid over it.
    static std::optional<std::string> text(const MeetingArtifacts& artifacts, const ArtifactStore& store,
                                           const WordFixLayer& layer);
    // The best available raw transcript (partial while processing runs) as plain text, speech only.
    static std::optional<std::string> rawText(const MeetingArtifacts& artifacts, const ArtifactStore& store,
                                              const WordFixLayer& layer);
    // The transcript in the chosen style; the clean style makes a local clean transcript in memory
    // when the stored one is missing or stale, and saves nothing.
    static std::optional<std::string> text(Style style, const MeetingArtifacts& artifacts,
                                           const ArtifactStore& store, const WordFixLayer& layer);
};

std::string_view rawValue(CleanTranscript::Style style);
template <> std::optional<CleanTranscript::Style> fromRaw<CleanTranscript::Style>(std::string_view raw);

} // namespace lumivane
