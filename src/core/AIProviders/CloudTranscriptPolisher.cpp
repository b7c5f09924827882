#include "core/AIProviders/CloudTranscriptPolisher.h"

#include "core/AIProviders/AIEnhancementService.h"
#include "core/AIProviders/CloudAIGate.h"
#include "core/Transcripts/TranscriptPolishPrompt.h"

namespace lumivane {

CloudTranscriptPolisher::CloudTranscriptPolisher(Uuid meetingID, std::shared_ptr<const KeptMeetingLookup> library,
                                                 ProviderTarget target, AIProviderSession session)
    : meetingID_(meetingID), library_(std::move(library)), target_(std::move(target)), session_(std::move(session)) {}

int CloudTranscriptPolisher::batchCharacterLimit() const { return TranscriptPolishPrompt::cloudCharacterLimit; }

std::vector<std::string> CloudTranscriptPolisher::polish(const std::vector<std::string>& paragraphs) {
    const auto clearance = CloudAIGate::clear({meetingID_}, library_);
    try {
        return AIEnhancementService::polishTranscript(*clearance, target_, paragraphs, session_,
                                                      NetworkPurpose::transcript);
    } catch (const AIEnhancementError& error) {
        if (error.which() == AIEnhancementError::Case::unreadableResponse) return {};
        throw;
    }
}

} // namespace lumivane
