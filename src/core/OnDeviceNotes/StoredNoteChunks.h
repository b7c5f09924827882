#pragma once

#include "core/Models/RawNote.h"
#include "core/OnDeviceNotes/NumberedSentence.h"
#include "core/Processing/MeetingNotes.h"
#include "core/base/Uuid.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// The record of "note-chunks.partial.json": chunk notes and merge results already paid for with model
// calls, so a later run of the same meeting reuses them. Every hash is SHA-256 in lower-case hex.
struct StoredNoteChunks {
    // Chunk notes by position, valid under the record's writer fingerprint.
    struct Entry {
        std::int64_t index = 0;
        std::vector<std::int64_t> sentenceIDs;
        std::string sentenceTextsHash;
        MeetingNotes notes;

        Entry() = default;
        Entry(std::int64_t index, const std::vector<NumberedSentence>& sentences, MeetingNotes notes);
        bool operator==(const Entry&) const = default;

        bool matches(const std::vector<NumberedSentence>& sentences) const;
        // The hash of the texts as a compact JSON array of strings ("/" written "\/").
        static std::string hash(const std::vector<std::string>& texts);
    };

    // Chunk notes by writer fingerprint, sentences and typed notes; no notes means the model declined.
    struct WrittenChunk {
        std::string writerFingerprint;
        std::vector<std::int64_t> sentenceIDs;
        std::string sentenceTextsHash;
        std::string typedNotesHash;
        std::optional<MeetingNotes> notes;

        WrittenChunk() = default;
        WrittenChunk(std::string writerFingerprint, const std::vector<NumberedSentence>& sentences,
                     const std::vector<RawNote>& typedNotes, std::optional<MeetingNotes> notes);
        bool operator==(const WrittenChunk&) const = default;

        bool matches(const std::string& writerFingerprint, const std::vector<NumberedSentence>& sentences,
                     const std::vector<RawNote>& typedNotes) const;
        bool sameKey(const WrittenChunk& other) const;
    };

    // One merge result by merge fingerprint and the digest of its input.
    struct MergeEntry {
        std::string writerFingerprint;
        std::string inputHash;
        MeetingNotes notes;

        MergeEntry() = default;
        MergeEntry(std::string writerFingerprint, const std::vector<MeetingNotes>& input, MeetingNotes notes);
        bool operator==(const MergeEntry&) const = default;
    };

    Uuid meetingID;
    std::string writerFingerprint;
    std::vector<Entry> entries;
    std::optional<std::vector<WrittenChunk>> written;
    std::optional<std::vector<MergeEntry>> merges;

    StoredNoteChunks() = default;
    StoredNoteChunks(Uuid meetingID, std::string writerFingerprint, std::vector<Entry> entries);
    bool operator==(const StoredNoteChunks&) const = default;

    // Compact, keys in declaration order, absent members left out.
    nlohmann::ordered_json toJSON() const;
    // Unknown keys are ignored; a missing required key or a wrong type throws JSONDecodingError.
    static StoredNoteChunks fromJSON(const nlohmann::ordered_json& value);

    // The digest of a value's JSON form with sorted keys.
    static std::string digest(const std::vector<RawNote>& typedNotes);
    static std::string digest(const std::vector<MeetingNotes>& notes);
};

} // namespace lumivane
