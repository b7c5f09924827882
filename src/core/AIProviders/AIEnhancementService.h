#pragma once

#include "core/AIProviders/AIEnhancementError.h"
#include "core/AIProviders/AIProviderSession.h"
#include "core/AIProviders/CloudAIGate.h"
#include "core/AIProviders/EnhancementProvider.h"
#include "core/AIProviders/EnhancementRequestPlan.h"
#include "core/AIProviders/SSELineSplitter.h"
#include "core/AIProviders/StreamedNote.h"
#include "core/NetworkLog/NetworkEntry.h"
#include "core/OnDeviceNotes/NumberedSentence.h"
#include "core/Processing/MeetingNotes.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// Turns one event line of a streamed reply into an event, per provider family.
struct AskStreamParser {
    static std::optional<AskStreamEvent> event(std::string_view line, EnhancementProvider provider);
};

// Requests to the cloud AI providers: request plans, sending under a clearance, reading replies whole
// or streamed, and errors that never carry the user's key or the provider's free text.
struct AIEnhancementService {
    static constexpr double requestTimeout = 300;
    // The most bytes of an error body read, and of a reply that came in one piece to a streamed request.
    static constexpr std::size_t errorBodyLimit = 65'536;
    static constexpr std::size_t oneReplyLimit = 8'388'608;

    struct PlanInput {
        EnhancementProvider provider = EnhancementProvider::openAI;
        std::string model;
        std::string prompt;
        std::string apiKey;
        std::optional<std::string> customBaseURL;
        std::optional<std::string> workspaceID;
        std::optional<nlohmann::json> structuredOutputSchema;
        bool anthropicToolFallback = false;
        bool thinking = false;
        std::vector<ChatMessage> history;
        bool stream = false;
    };
    // Throws AIEnhancementError (missingModel, missingCustomEndpoint, invalidEndpoint).
    static EnhancementRequestPlan buildRequestPlan(const CloudAIClearance& clearance, const PlanInput& input,
                                                   const ProviderHosts& hosts = ProviderHosts::standard());
    static nlohmann::json anthropicSchema(const nlohmann::json& value);

    using ResponseAction = std::function<void(const std::string& replyBytes)>;
    using TextAction = std::function<void(const std::string& piece)>;

    // Sends a plan whole under the clearance and returns the reply body. Non-2xx throws httpFailure with
    // a safe detail; a revoked clearance's error replaces whatever the request produced.
    static std::string send(const EnhancementRequestPlan& plan, CloudAIClearance& clearance,
                            EnhancementProvider provider, const AIProviderSession& session,
                            std::optional<NetworkPurpose> purpose, const ResponseAction& onResponse = {});

    static std::string extractMarkdown(EnhancementProvider provider, const std::string& data);
    static MeetingNotes extractMeetingNotes(EnhancementProvider provider, const std::string& data);
    struct ResponseMetadata {
        std::string stopReason = "unknown";
        std::string outputTokens = "unknown";
        bool operator==(const ResponseMetadata&) const = default;
    };
    static ResponseMetadata responseMetadata(EnhancementProvider provider, const std::string& data);
    static std::string safeErrorDetail(const std::string& errorBody);
    // The error with the key (trimmed) replaced by "[redacted]"; cancellations and the kept-meeting
    // error pass unchanged.
    static std::exception_ptr sanitizedError(std::exception_ptr error, std::string_view apiKey);
    // Rethrows the exception being handled, sanitised. Call inside a catch block.
    [[noreturn]] static void rethrowSanitized(std::string_view apiKey);
    static std::string errorMessage(const std::string& errorBody);

    // A prepared plan sent as a streamed request; true when the stream ended with its end marker, false
    // when it simply stopped after some text.
    static bool streamPlan(const EnhancementRequestPlan& plan, CloudAIClearance& clearance,
                           EnhancementProvider provider, const AIProviderSession& session, NetworkPurpose purpose,
                           const TextAction& onText);

    // An answer shown while it is written, with the provider-quirk retries (without reasoning, then
    // without streaming).
    static void streamAnswer(CloudAIClearance& clearance, const ProviderTarget& target, const std::string& prompt,
                             const std::vector<ChatMessage>& history, const AIProviderSession& session,
                             const TextAction& onText);

    // The retry loop shared by streamed answers and streamed notes. Returns whether the last attempt
    // streamed with an end marker (true for a non-streamed reply).
    static bool streamWithRetries(CloudAIClearance& clearance, const ProviderTarget& target,
                                  const std::string& prompt, const std::vector<ChatMessage>& history,
                                  const AIProviderSession& session, NetworkPurpose purpose, const TextAction& onText,
                                  bool* streamed = nullptr);

    // A meeting note written as a stream of Markdown that cites `sentences` by number. On the session's
    // main executor: `onFirstText` once when text first arrives, `onUpdate` with the whole visible note
    // each time a section completes and once more with the finished note. Throws unreadableResponse when
    // the stream stopped without its end marker, emptyResponse when no cited line was kept.
    static StreamedNote streamNote(CloudAIClearance& clearance, const ProviderTarget& target,
                                   const std::string& prompt, const std::vector<NumberedSentence>& sentences,
                                   const AIProviderSession& session, const std::function<void()>& onFirstText,
                                   const std::function<void(const std::string& visibleMarkdown)>& onUpdate);

    // One-shot operations.
    static std::string enhance(CloudAIClearance& clearance, const ProviderTarget& target, const std::string& prompt,
                               const AIProviderSession& session, std::optional<NetworkPurpose> purpose);
    static MeetingNotes enhanceStructured(CloudAIClearance& clearance, const ProviderTarget& target,
                                          const std::string& prompt, const AIProviderSession& session,
                                          const ResponseAction& onResponse = {});
    static void testConnection(const ProviderTarget& target, const AIProviderSession& session);
    static std::string generateTitle(CloudAIClearance& clearance, const ProviderTarget& target,
                                     const std::string& noteMarkdown, const AIProviderSession& session);
    static std::string tidyNote(CloudAIClearance& clearance, const ProviderTarget& target,
                                const std::string& noteMarkdown, const AIProviderSession& session);
    static std::vector<std::string> polishTranscript(CloudAIClearance& clearance, const ProviderTarget& target,
                                                     const std::vector<std::string>& paragraphs,
                                                     const AIProviderSession& session,
                                                     std::optional<NetworkPurpose> purpose);

    static constexpr std::size_t tidyCharacterLimit = 6000;
    static bool titleRequestHasWords(const std::string& noteMarkdown);
    static std::string titlePrompt(const std::string& noteMarkdown);
    static std::string sanitizeTitle(const std::string& reply);
    static std::string tidyPrompt(const std::string& noteMarkdown);
    static std::string cleanTidyReply(const std::string& reply);

    // Whether a failed attempt may be made again without the reasoning mode.
    static bool fitsReasoningRetry(const AIEnhancementError& error, EnhancementProvider provider, bool thinkingAsked);
};

} // namespace lumivane
