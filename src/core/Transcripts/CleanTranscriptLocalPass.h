#pragma once

#include "core/Library/ArtifactStore.h"
#include "core/Transcripts/CleanTranscriptDocument.h"

#include <cstdint>
#include <optional>

namespace lumivane {

// Makes sure a meeting has a clean transcript that matches its current raw transcript: the stored one
// when it is fresh, otherwise (when allowed) a new one made by the rule-based cleaner and written.
struct CleanTranscriptLocalPass {
    enum class Decision { useExisting, makeLocal };

    struct Outcome {
        CleanTranscriptDocument document;
        std::int64_t fellBack = 0;
        bool wrote = false;
        bool operator==(const Outcome&) const = default;
    };

    static Decision decision(const std::optional<CleanTranscriptDocument>& existing,
                             const TranscriptDocument& transcript);
    // None when there is no readable transcript.json, or when a new document is needed but may not be
    // made. Never throws; a failed write is reported through `wrote`.
    static std::optional<Outcome> ensure(const MeetingArtifacts& artifacts, const ArtifactStore& store,
                                         bool mayMake);
};

} // namespace lumivane
