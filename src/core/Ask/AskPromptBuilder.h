#pragma once

#include "core/AIProviders/CloudAIGate.h"
#include "core/Ask/AskContextBuilder.h"
#include "core/KeepOnDevice/KeepDevice.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// The prompts an Ask sends to a cloud model: the question, the owner's profile, the evidence rules,
// and the evidence.
struct AskPromptBuilder {
    static const std::string& evidenceInstructions();
    static std::string profileContext(const std::optional<std::string>& profile);
    static std::string acrossMeetings(const std::string& question, const std::string& context,
                                      const std::optional<std::string>& profile);
    static std::string meeting(const std::string& question, const std::string& title,
                               const std::optional<std::string>& note, const std::vector<TranscriptSegment>& segments,
                               const std::optional<std::string>& profile);
};

// Leaves meetings kept on this computer out of an Ask before any evidence is built.
struct AskKeptMeetings {
    // "Only meetings kept on this computer mention that, so nothing was sent."
    static const std::string& onlyKeptMatched();
    static std::string onlyKeptMatched(KeepDevice device);

    struct Result {
        std::shared_ptr<CloudAIClearance> clearance;
        std::vector<AskContextBuilder::Candidate> candidates;
        std::vector<Uuid> kept;
    };
    static Result leaveOutKept(const std::vector<AskContextBuilder::Candidate>& candidates,
                               std::shared_ptr<const KeptMeetingLookup> library);
};

} // namespace lumivane
