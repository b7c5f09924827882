#include "core/Transcripts/CleanTranscriptLocalPass.h"

#include "core/Transcripts/TranscriptCleaner.h"

#include <sys/stat.h>

namespace lumivane {

CleanTranscriptLocalPass::Decision
CleanTranscriptLocalPass::decision(const std::optional<CleanTranscriptDocument>& existing,
                                   const TranscriptDocument& transcript) {
    return existing && existing->isFresh(transcript) ? Decision::useExisting : Decision::makeLocal;
}

std::optional<CleanTranscriptLocalPass::Outcome>
CleanTranscriptLocalPass::ensure(const MeetingArtifacts& artifacts, const ArtifactStore& store,
                                 bool mayMake) {
    struct stat info {};
    if (::lstat(artifacts.transcript().c_str(), &info) != 0)
        return std::nullopt;
    TranscriptDocument transcript;
    try {
        transcript = store.loadTranscript(artifacts);
    } catch (...) {
        return std::nullopt;
    }
    auto existing = loadCleanTranscript(store, artifacts);
    if (decision(existing, transcript) == Decision::useExisting)
        return Outcome{std::move(*existing), 0, false};
    if (!mayMake)
        return std::nullopt;
    auto cleaned = TranscriptCleaner::clean(transcript.segments);
    Outcome outcome{
        CleanTranscriptDocument(transcript.meetingID, CleanTranscriptDocument::rawHashOf(transcript.segments),
                                CleanTranscriptDocument::Pass::local, std::move(cleaned.paragraphs)),
        cleaned.fellBack, false};
    try {
        saveCleanTranscript(store, outcome.document, artifacts);
        outcome.wrote = true;
    } catch (...) {
        // The document still serves in memory; the next call tries the write again.
    }
    return outcome;
}

} // namespace lumivane
