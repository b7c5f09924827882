#pragma once

#include "core/KeepOnDevice/KeptMeetingLookup.h"

#include <map>
#include <set>
#include <stdexcept>

namespace lumivane::testing {

// A lookup answering from sets; an id in neither `kept` nor `known` has no record and fails.
struct FakeKeptLookup : KeptMeetingLookup {
    std::set<Uuid> known, kept, protectedText;
    mutable int questions = 0;

    bool isKeptOnDevice(const Uuid& id) const override {
        ++questions;
        if (!known.count(id)) throw KeptMeetingLookupError();
        return kept.count(id) > 0;
    }
    bool hasProtectedText(const Uuid& id) const override {
        ++questions;
        if (!known.count(id)) throw KeptMeetingLookupError();
        return protectedText.count(id) > 0;
    }
};

inline Uuid meetingID(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return *Uuid::parse(text);
}

} // namespace lumivane::testing
