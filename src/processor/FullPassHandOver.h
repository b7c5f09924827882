#pragma once

#include "core/Models/TranscriptDocument.h"
#include "core/base/Uuid.h"

#include <map>
#include <mutex>
#include <stdexcept>

namespace lumivane {

// The meetings whose note the improve-now flow writes from the live transcript: when the full pass of
// such a meeting has its transcript, it is handed over instead of a note being written. Shared between
// threads; each entry is consumed at most once.
class FullPassHandOver {
public:
    void arm(const Uuid& meetingID);
    // True, and the entry marked consumed, only for an armed entry.
    bool consume(const Uuid& meetingID);
    void remove(const Uuid& meetingID);

private:
    enum class State { armed, consumed };
    std::mutex lock_;
    std::map<Uuid, State> entries_;
};

// The run ended with the full-pass transcript handed over; no note was written.
class FullPassHandedOver : public std::runtime_error {
public:
    explicit FullPassHandedOver(TranscriptDocument transcript)
        : std::runtime_error("full-pass transcript handed over"), transcript(std::move(transcript)) {}
    TranscriptDocument transcript;
};

} // namespace lumivane
