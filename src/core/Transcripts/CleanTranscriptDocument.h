#pragma once

#include "core/Library/ArtifactStore.h"
#include "core/Library/MeetingArtifacts.h"
#include "core/Models/TranscriptDocument.h"
#include "core/base/RawValue.h"
#include "core/base/Uuid.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

class WordFixLayer;

// One readable paragraph of a clean transcript, with the indexes of the raw segments (as stored in
// transcript.json) it was made from.
struct CleanParagraph {
    std::string speaker;
    std::int64_t startMilliseconds = 0;
    std::string text;
    std::vector<std::int64_t> segments;
    // True when a polisher wrote the text and it passed the faithfulness check. A paragraph made in
    // memory never holds false; one read from a file keeps what the file says.
    std::optional<bool> polished;

    CleanParagraph() = default;
    CleanParagraph(std::string speaker, std::int64_t startMilliseconds, std::string text,
                   std::vector<std::int64_t> segments, std::optional<bool> polished = std::nullopt);

    bool isPolished() const { return polished == true; }
    bool operator==(const CleanParagraph&) const = default;
};

// The clean transcript of a meeting (transcript.clean.json): paragraphs by speaker, tied to the raw
// transcript by a digest of its segments. It never replaces the raw transcript and counts as stale as
// soon as the raw segments change. Word fixes and hand line edits are laid over it when it is read.
struct CleanTranscriptDocument {
    enum class Pass { local, polished };

    static constexpr std::int64_t currentVersion = 1;
    static constexpr std::string_view fileName = "transcript.clean.json";

    std::int64_t version = currentVersion;
    Uuid meetingID;
    std::string rawHash;
    Pass pass = Pass::local;
    std::vector<CleanParagraph> paragraphs;

    CleanTranscriptDocument() = default;
    CleanTranscriptDocument(Uuid meetingID, std::string rawHash, Pass pass,
                            std::vector<CleanParagraph> paragraphs);

    // SHA-256 over each segment's start, end, speaker and text (U+001F between, U+001E after), as
    // 64 lower-case hex digits. The channel is not part of it.
    static std::string rawHashOf(const std::vector<TranscriptSegment>& segments);
    bool isFresh(const TranscriptDocument& transcript) const;

    // The JSON text of the file: pretty, keys sorted, "/" not escaped.
    std::string encoded() const;
    // The document, or none for anything but a valid version-1 document.
    static std::optional<CleanTranscriptDocument> decode(std::string_view text);

    // "[HH:MM:SS] Speaker: text" per paragraph with text, blank line between.
    std::string plainText() const;
    // Indexes of paragraphs one of whose raw segments has a hand line edit.
    std::set<std::size_t> editedParagraphs(const WordFixLayer& layer,
                                           const std::vector<TranscriptSegment>& raw) const;
    // The document with word fixes, and (when the raw segments are given) hand line edits, laid over it.
    CleanTranscriptDocument fixed(const WordFixLayer& layer, const std::vector<TranscriptSegment>* raw) const;

    bool operator==(const CleanTranscriptDocument&) const = default;
};

std::string_view rawValue(CleanTranscriptDocument::Pass pass);
template <>
std::optional<CleanTranscriptDocument::Pass> fromRaw<CleanTranscriptDocument::Pass>(std::string_view raw);

// The stored clean transcript of a meeting: none when the file is missing, refused or undecodable.
std::optional<CleanTranscriptDocument> loadCleanTranscript(const ArtifactStore& store,
                                                           const MeetingArtifacts& artifacts);
// Writes the document through the store's text writer (atomic, owner-only, under the library lock).
void saveCleanTranscript(const ArtifactStore& store, const CleanTranscriptDocument& document,
                         const MeetingArtifacts& artifacts);

} // namespace lumivane
