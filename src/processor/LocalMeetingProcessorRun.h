#pragma once

// The pieces of one processor run, shared by the files of the processor.

#include "processor/LocalMeetingProcessor.h"

#include <utility>

namespace lumivane {

// Holds a meeting for one run; a second run of the same meeting waits until it is released.
class LocalMeetingProcessor::MeetingLease {
public:
    MeetingLease(LocalMeetingProcessor& owner, Uuid meetingID) : owner_(&owner), meetingID_(meetingID) {}
    MeetingLease(MeetingLease&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)), meetingID_(other.meetingID_) {}
    MeetingLease(const MeetingLease&) = delete;
    MeetingLease& operator=(const MeetingLease&) = delete;
    MeetingLease& operator=(MeetingLease&&) = delete;
    ~MeetingLease() {
        if (!owner_) return;
        {
            std::lock_guard guard(owner_->leasesLock_);
            owner_->meetingsInRun_.erase(meetingID_);
        }
        owner_->leaseReleased_.notify_all();
    }

private:
    LocalMeetingProcessor* owner_;
    Uuid meetingID_;
};

struct LocalMeetingProcessor::Admission {
    MeetingArtifacts validated;
    MeetingMetadata admitted;
};

// What the saving steps do differently for a resumed part.
struct LocalMeetingProcessor::SaveOptions {
    const PendingResumedPart* part = nullptr;
    std::filesystem::path retentionMicrophone;
    std::filesystem::path retentionSystem;
    // A first recording hands its files to retention only when both exist; a part's files always.
    bool retentionNeedsBothFiles = true;
};

} // namespace lumivane
