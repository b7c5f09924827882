#pragma once

#include "core/AIProviders/AIProviderSession.h"
#include "core/KeepOnDevice/KeptMeetingLookup.h"
#include "core/Transcripts/TranscriptPolishing.h"

#include <memory>

namespace lumivane {

// Polishes a meeting's clean-transcript paragraphs with the user's cloud model, one batch per call.
// Each call clears the meeting afresh, so a meeting kept meanwhile is refused at its next batch.
class CloudTranscriptPolisher final : public TranscriptPolishing {
public:
    CloudTranscriptPolisher(Uuid meetingID, std::shared_ptr<const KeptMeetingLookup> library, ProviderTarget target,
                            AIProviderSession session);

    const Uuid& meetingID() const { return meetingID_; }
    int batchCharacterLimit() const override;
    // The polished paragraphs, or an empty list when the reply was not one paragraph per paragraph sent.
    // Throws the gate's refusal and every other provider error.
    std::vector<std::string> polish(const std::vector<std::string>& paragraphs) override;

private:
    Uuid meetingID_;
    std::shared_ptr<const KeptMeetingLookup> library_;
    ProviderTarget target_;
    AIProviderSession session_;
};

} // namespace lumivane
