#include "core/OnDeviceNotes/NoteWorkCache.h"

#include "core/Processing/ProcessingDiagnostics.h"
#include "core/base/TypeName.h"

#include <algorithm>
#include <cmath>

namespace lumivane {

namespace {

template <typename T>
std::optional<std::vector<T>> unionOf(const std::optional<std::vector<T>>& a, const std::optional<std::vector<T>>& b) {
    if (!a && !b) return std::nullopt;
    std::vector<T> result = a.value_or(std::vector<T>{});
    if (b) {
        for (const auto& item : *b) {
            if (std::find(result.begin(), result.end(), item) == result.end()) result.push_back(item);
        }
    }
    return result;
}

struct BoundCache {
    std::shared_ptr<NoteWorkCache> cache;
};
struct BoundRun {
    std::shared_ptr<NoteModelRun> run;
};

} // namespace

NoteWorkCache::NoteWorkCache(Uuid meetingID, std::optional<StoredNoteChunks> stored, Save save)
    : meetingID_(meetingID), save_(std::move(save)) {
    if (stored && stored->meetingID == meetingID_) stored_ = std::move(stored);
}

std::optional<StoredNoteChunks> NoteWorkCache::snapshot() const {
    std::lock_guard lock(mutex_);
    return stored_;
}

int NoteWorkCache::saveCount() const {
    std::lock_guard lock(mutex_);
    return saves_;
}

void NoteWorkCache::adopt(const std::optional<StoredNoteChunks>& record) {
    if (!record || record->meetingID != meetingID_) return;
    std::lock_guard lock(mutex_);
    if (!stored_) {
        stored_ = record;
        return;
    }
    StoredNoteChunks merged = *record;
    merged.written = unionOf(record->written, stored_->written);
    merged.merges = unionOf(record->merges, stored_->merges);
    stored_ = std::move(merged);
}

std::optional<NoteWorkCache::CachedChunk> NoteWorkCache::chunk(const std::string& writerFingerprint,
                                                               const std::vector<NumberedSentence>& sentences,
                                                               const std::vector<RawNote>& typedNotes) const {
    std::lock_guard lock(mutex_);
    if (!stored_ || !stored_->written) return std::nullopt;
    const auto& written = *stored_->written;
    for (auto it = written.rbegin(); it != written.rend(); ++it) {
        if (!it->matches(writerFingerprint, sentences, typedNotes)) continue;
        if (it->notes) return CachedChunk{*it->notes};
        return CachedChunk{Declined{}};
    }
    return std::nullopt;
}

void NoteWorkCache::keepChunk(const std::string& writerFingerprint, const std::vector<NumberedSentence>& sentences,
                              const std::vector<RawNote>& typedNotes, std::optional<MeetingNotes> notes) {
    StoredNoteChunks::WrittenChunk chunk(writerFingerprint, sentences, typedNotes, std::move(notes));
    update(writerFingerprint, [&](StoredNoteChunks& record) {
        auto list = record.written.value_or(std::vector<StoredNoteChunks::WrittenChunk>{});
        std::erase_if(list, [&](const auto& existing) { return existing.sameKey(chunk); });
        list.push_back(std::move(chunk));
        record.written = std::move(list);
    });
}

std::optional<MeetingNotes> NoteWorkCache::merge(const std::string& writerFingerprint,
                                                 const std::vector<MeetingNotes>& input) const {
    const auto hash = StoredNoteChunks::digest(input);
    std::lock_guard lock(mutex_);
    if (!stored_ || !stored_->merges) return std::nullopt;
    const auto& merges = *stored_->merges;
    for (auto it = merges.rbegin(); it != merges.rend(); ++it) {
        if (it->writerFingerprint == writerFingerprint && it->inputHash == hash) return it->notes;
    }
    return std::nullopt;
}

void NoteWorkCache::keepMerge(const std::string& writerFingerprint, const std::vector<MeetingNotes>& input,
                              MeetingNotes notes) {
    StoredNoteChunks::MergeEntry entry(writerFingerprint, input, std::move(notes));
    update(writerFingerprint, [&](StoredNoteChunks& record) {
        auto list = record.merges.value_or(std::vector<StoredNoteChunks::MergeEntry>{});
        std::erase_if(list, [&](const auto& existing) {
            return existing.writerFingerprint == entry.writerFingerprint && existing.inputHash == entry.inputHash;
        });
        list.push_back(std::move(entry));
        record.merges = std::move(list);
    });
}

void NoteWorkCache::update(const std::string& fingerprint, const std::function<void(StoredNoteChunks&)>& change) {
    StoredNoteChunks after;
    {
        std::lock_guard lock(mutex_);
        if (!stored_) stored_ = StoredNoteChunks(meetingID_, fingerprint, {});
        change(*stored_);
        after = *stored_;
    }
    if (!save_) return;
    try {
        save_(after);
    } catch (const std::exception& error) {
        ProcessingDiagnostics::send("Note work cache not saved, type=" + qualifiedTypeName(error));
        return;
    }
    std::lock_guard lock(mutex_);
    ++saves_;
}

std::shared_ptr<NoteWorkCache> NoteWorkCache::current(const RunContext& context, const Uuid& meetingID) {
    const auto* bound = context.get<BoundCache>();
    if (!bound || !bound->cache || bound->cache->meetingID() != meetingID) return nullptr;
    return bound->cache;
}

RunContext NoteWorkCache::binding(const RunContext& context, std::shared_ptr<NoteWorkCache> cache) {
    return context.with(BoundCache{std::move(cache)});
}

NoteModelRun::NoteModelRun(Uuid meetingID, std::vector<NoteModelHeldChunk> keeping, std::function<bool()> shouldPause,
                           std::function<void(double)> callFinished)
    : meetingID_(meetingID), shouldPause_(std::move(shouldPause)), callFinished_(std::move(callFinished)),
      heldChunks_(std::move(keeping)) {}

bool NoteModelRun::paused() const {
    std::lock_guard lock(mutex_);
    return didPause_;
}

std::vector<NoteModelHeldChunk> NoteModelRun::held() const {
    std::lock_guard lock(mutex_);
    return heldChunks_;
}

void NoteModelRun::checkpoint() {
    if (!wouldPause()) return;
    {
        std::lock_guard lock(mutex_);
        didPause_ = true;
    }
    throw CancellationError();
}

bool NoteModelRun::wouldPause() const { return shouldPause_ && shouldPause_(); }

void NoteModelRun::keep(NoteModelHeldChunk chunk) {
    std::lock_guard lock(mutex_);
    std::erase_if(heldChunks_, [&](const NoteModelHeldChunk& held) {
        return held.writerFingerprint == chunk.writerFingerprint && held.sentences == chunk.sentences &&
               held.typedNotes == chunk.typedNotes;
    });
    heldChunks_.push_back(std::move(chunk));
}

void NoteModelRun::finishedCall(double seconds) const {
    if (!std::isfinite(seconds) || seconds < 0) return;
    if (callFinished_) callFinished_(seconds);
}

std::shared_ptr<NoteModelRun> NoteModelRun::current(const RunContext& context) {
    const auto* bound = context.get<BoundRun>();
    return bound ? bound->run : nullptr;
}

RunContext NoteModelRun::binding(const RunContext& context, std::shared_ptr<NoteModelRun> run) {
    return context.with(BoundRun{std::move(run)});
}

namespace NoteMergePlan {

std::int64_t inner(std::int64_t items) {
    if (items < 2) return 0;
    if (items == 2) return 1;
    return inner(items / 2) + inner(items - items / 2) + 1;
}

std::int64_t expectedCalls(std::int64_t chunks) {
    if (chunks <= 0) return 0;
    if (chunks == 1) return 1;
    return inner(chunks);
}

} // namespace NoteMergePlan

} // namespace lumivane
