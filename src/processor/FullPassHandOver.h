#pragma once

#include "core/Models/TranscriptDocument.h"
#include "core/base/Uuid.h"

#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace lumivane {

// The meetings whose note the improve-now flow writes from the live transcript: when the full pass of
// such a meeting has its transcript, it is handed over instead of a note being written. Each entry
// carries the token of the improve-now that armed it, so a superseded improve-now cannot undo the
// current one. Shared between threads; each operation holds the lock for its whole body.
class FullPassHandOver {
public:
    enum class State { armed, consumed };

    // A new armed entry with a fresh token, replacing any earlier one of the meeting; gives the token.
    Uuid arm(const Uuid& meetingID);
    // True, and the entry marked consumed, only for an armed entry.
    bool consume(const Uuid& meetingID);
    // Removes the entry when the token matches; gives whether it had been consumed.
    bool disarm(const Uuid& meetingID, const Uuid& token);
    // The AI note was saved: a consumed entry with this token is done with; an armed one stays armed, so
    // a full pass that arrives later still stops without a note.
    void cloudNoteSaved(const Uuid& meetingID, const Uuid& token);
    std::optional<State> state(const Uuid& meetingID);
    void remove(const Uuid& meetingID);

private:
    struct Entry {
        Uuid token;
        State state = State::armed;
    };
    std::mutex lock_;
    std::map<Uuid, Entry> entries_;
};

// The run ended with the full-pass transcript handed over; no note was written.
class FullPassHandedOver : public std::runtime_error {
public:
    explicit FullPassHandedOver(TranscriptDocument transcript)
        : std::runtime_error("full-pass transcript handed over"), transcript(std::move(transcript)) {}
    TranscriptDocument transcript;
};

} // namespace lumivane
