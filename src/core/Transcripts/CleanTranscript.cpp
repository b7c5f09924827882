#include "core/Transcripts/CleanTranscript.h"

#include "core/Transcription/TranscriptNonSpeech.h"
#include "core/Transcripts/TranscriptCleaner.h"
#include "core/Transcripts/TranscriptPlainText.h"
#include "core/Words/WordFixLayer.h"

#include <sys/stat.h>

namespace lumivane {

namespace {

// transcript.json as the store reads it; none when it is missing, refused or unreadable.
std::optional<TranscriptDocument> loadRaw(const MeetingArtifacts& artifacts, const ArtifactStore& store) {
    struct stat info {};
    if (::lstat(artifacts.transcript().c_str(), &info) != 0)
        return std::nullopt;
    try {
        return store.loadTranscript(artifacts);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> nonEmpty(std::string text) {
    if (text.empty())
        return std::nullopt;
    return text;
}

} // namespace

std::string_view rawValue(CleanTranscript::Style style) {
    return style == CleanTranscript::Style::raw ? "raw" : "clean";
}

template <> std::optional<CleanTranscript::Style> fromRaw<CleanTranscript::Style>(std::string_view raw) {
    if (raw == "clean")
        return CleanTranscript::Style::clean;
    if (raw == "raw")
        return CleanTranscript::Style::raw;
    return std::nullopt;
}

std::optional<CleanTranscriptDocument> CleanTranscript::freshDocument(const MeetingArtifacts& artifacts,
                                                                      const ArtifactStore& store) {
    auto stored = loadCleanTranscript(store, artifacts);
    if (!stored)
        return std::nullopt;
    auto raw = loadRaw(artifacts, store);
    if (!raw || !stored->isFresh(*raw))
        return std::nullopt;
    return stored;
}

std::optional<std::string> CleanTranscript::text(const MeetingArtifacts& artifacts,
                                                 const ArtifactStore& store, const WordFixLayer& layer) {
    try {
        auto document = freshDocument(artifacts, store);
        if (!document)
            return std::nullopt;
        // Raw lines are read again only when hand edits need them.
        std::optional<TranscriptDocument> raw;
        if (!layer.lineEdits().empty())
            raw = loadRaw(artifacts, store);
        return nonEmpty(document->fixed(layer, raw ? &raw->segments : nullptr).plainText());
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> CleanTranscript::rawText(const MeetingArtifacts& artifacts,
                                                    const ArtifactStore& store, const WordFixLayer& layer) {
    try {
        auto transcript = store.loadAvailableTranscript(artifacts);
        return nonEmpty(TranscriptPlainText::format(
            layer.segments(TranscriptNonSpeech::speechOnly(transcript.segments))));
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> CleanTranscript::text(Style style, const MeetingArtifacts& artifacts,
                                                 const ArtifactStore& store, const WordFixLayer& layer) {
    if (style == Style::raw)
        return rawText(artifacts, store, layer);
    if (auto stored = text(artifacts, store, layer))
        return stored;
    try {
        auto raw = loadRaw(artifacts, store);
        if (!raw)
            return std::nullopt;
        auto cleaned = TranscriptCleaner::clean(raw->segments);
        CleanTranscriptDocument local(raw->meetingID, CleanTranscriptDocument::rawHashOf(raw->segments),
                                      CleanTranscriptDocument::Pass::local, std::move(cleaned.paragraphs));
        return nonEmpty(local.fixed(layer, &raw->segments).plainText());
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace lumivane
