#pragma once

#include "core/Templates/MeetingTemplate.h"
#include "core/base/Uuid.h"
#include "platform/defaults/UserDefaults.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace lumivane {

// Whether a note-writing run must give way now: every run while a recording is in progress, and every
// other meeting's run while the meeting just recorded waits for its note. Written on the main thread,
// asked by the note writer's threads.
class NoteModelTurns {
public:
    bool shouldPause(const Uuid& meetingID) const;
    void update(bool recording, const std::optional<Uuid>& newest);

private:
    mutable std::mutex lock_;
    bool recording_ = false;
    std::optional<Uuid> newest_;
};

// A rewrite that paused for the model, to be started again once the model is free.
struct PausedNoteRewrite {
    Uuid meetingID;
    bool silent = false;
    std::optional<int> retryAttempt;
    std::optional<MeetingTemplate> meetingTemplate;
};

// The two tests before a rough (extractive) note is written again with the on-device model.
struct RoughRetryConditions {
    // This application is the active one; main thread only.
    std::function<bool()> appIsActive;
    // The on-device writer can write on this computer.
    std::function<bool()> writerIsAvailable;

    // The application's active state must be supplied; the writer test defaults to the local model's.
    explicit RoughRetryConditions(std::function<bool()> appIsActive, std::function<bool()> writerIsAvailable = {});
};

// The record of the automatic retries of one meeting's rough note, kept in user defaults under
// "note.roughRetry." and the meeting's upper-case id.
struct RoughRetryRecord {
    long long attempts = 0;
    Instant last;

    static std::string key(const Uuid& meetingID);
    static std::optional<RoughRetryRecord> load(const UserDefaults& defaults, const Uuid& meetingID);
    void save(UserDefaults& defaults, const Uuid& meetingID) const;
    bool operator==(const RoughRetryRecord&) const = default;
};

} // namespace lumivane
