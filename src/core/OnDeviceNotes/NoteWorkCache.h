#pragma once

#include "core/OnDeviceNotes/StoredNoteChunks.h"
#include "core/concurrency/RunContext.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

namespace lumivane {

// One meeting's chunk cache record in memory while it is processed. Every kept chunk or merge saves the
// whole record through the callback (which writes "note-chunks.partial.json"). Shared by the tasks of
// one processing call; every member guards itself.
class NoteWorkCache {
public:
    // The answer of a chunk lookup: the stored notes, or that the model declined the chunk before.
    struct Declined {
        bool operator==(const Declined&) const = default;
    };
    using CachedChunk = std::variant<MeetingNotes, Declined>;
    using Save = std::function<void(const StoredNoteChunks&)>;

    // A record of another meeting is dropped.
    NoteWorkCache(Uuid meetingID, std::optional<StoredNoteChunks> stored, Save save = {});

    const Uuid& meetingID() const { return meetingID_; }
    std::optional<StoredNoteChunks> snapshot() const;
    int saveCount() const;

    // Merges a record read from disk into this one: its entries and fingerprint, then the union of the
    // written chunks and merges, the record's first. Never saves.
    void adopt(const std::optional<StoredNoteChunks>& record);

    std::optional<CachedChunk> chunk(const std::string& writerFingerprint, const std::vector<NumberedSentence>& sentences,
                                     const std::vector<RawNote>& typedNotes) const;
    void keepChunk(const std::string& writerFingerprint, const std::vector<NumberedSentence>& sentences,
                   const std::vector<RawNote>& typedNotes, std::optional<MeetingNotes> notes);
    std::optional<MeetingNotes> merge(const std::string& writerFingerprint, const std::vector<MeetingNotes>& input) const;
    void keepMerge(const std::string& writerFingerprint, const std::vector<MeetingNotes>& input, MeetingNotes notes);

    // The cache bound to a processing call, when it serves `meetingID`.
    static std::shared_ptr<NoteWorkCache> current(const RunContext& context, const Uuid& meetingID);
    // The same context with `cache` bound for everything below it.
    static RunContext binding(const RunContext& context, std::shared_ptr<NoteWorkCache> cache);

private:
    void update(const std::string& fingerprint, const std::function<void(StoredNoteChunks&)>& change);

    Uuid meetingID_;
    mutable std::mutex mutex_;
    std::optional<StoredNoteChunks> stored_;
    Save save_;
    int saves_ = 0;
};

// A chunk a run finished (or saw declined), kept in memory so a paused run resumes from it.
struct NoteModelHeldChunk {
    std::string writerFingerprint;
    std::vector<NumberedSentence> sentences;
    std::vector<RawNote> typedNotes;
    std::optional<MeetingNotes> notes;

    bool operator==(const NoteModelHeldChunk&) const = default;
};

// One note-writing run of a meeting, which the application can pause between two model calls.
class NoteModelRun {
public:
    NoteModelRun(Uuid meetingID, std::vector<NoteModelHeldChunk> keeping, std::function<bool()> shouldPause,
                 std::function<void(double seconds)> callFinished);

    const Uuid& meetingID() const { return meetingID_; }
    bool paused() const;
    std::vector<NoteModelHeldChunk> held() const;
    // Throws CancellationError, and marks the run paused, when the application asks it to pause.
    void checkpoint();
    bool wouldPause() const;
    void keep(NoteModelHeldChunk chunk);
    // Passes on finite, non-negative durations only.
    void finishedCall(double seconds) const;

    static std::shared_ptr<NoteModelRun> current(const RunContext& context);
    static RunContext binding(const RunContext& context, std::shared_ptr<NoteModelRun> run);

private:
    Uuid meetingID_;
    std::function<bool()> shouldPause_;
    std::function<void(double)> callFinished_;
    mutable std::mutex mutex_;
    std::vector<NoteModelHeldChunk> heldChunks_;
    bool didPause_ = false;
};

// Counts the merge calls of a merge tree, for progress.
namespace NoteMergePlan {
std::int64_t expectedCalls(std::int64_t chunks);
std::int64_t inner(std::int64_t items);
} // namespace NoteMergePlan

} // namespace lumivane
