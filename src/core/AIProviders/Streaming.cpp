#include "core/AIProviders/AIEnhancementService.h"

#include "core/NetworkLog/RecordedNetwork.h"
#include "core/base/Text.h"
#include "core/concurrency/Cancellation.h"

#include <memory>

namespace lumivane {

namespace detail {
std::vector<Uuid> sortedMeetingIDs(const CloudAIClearance& clearance);
HttpRequest providerRequest(const EnhancementRequestPlan& plan, EnhancementProvider provider);
} // namespace detail

namespace {

const nlohmann::json* member(const nlohmann::json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> nonEmptyString(const nlohmann::json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    auto text = value->get<std::string>();
    if (text.empty()) return std::nullopt;
    return text;
}

std::string readBody(HttpBodyStream& stream, std::size_t limit, const std::stop_token& stop) {
    std::string body;
    while (body.size() < limit) {
        auto piece = stream.next(stop);
        if (!piece) break;
        body += *piece;
    }
    if (body.size() > limit) body.resize(limit);
    return body;
}

bool mentionsStream(const AIEnhancementError& error) {
    return lowercased(error.detail()).find("stream") != std::string::npos;
}

} // namespace

std::optional<AskStreamEvent> AskStreamParser::event(std::string_view line, EnhancementProvider provider) {
    if (!line.starts_with("data:")) return std::nullopt;
    const std::string payload = trimmedWhitespaceAndNewlines(line.substr(5));
    if (payload.empty()) return std::nullopt;
    if (payload == "[DONE]") return AskStreamEvent::finished();
    const auto object = nlohmann::json::parse(payload, nullptr, false);
    if (object.is_discarded() || !object.is_object()) return std::nullopt;

    if (const auto* error = member(object, "error")) {
        if (error->is_object()) {
            const auto* message = member(*error, "message");
            return AskStreamEvent::failed(message && message->is_string() ? message->get<std::string>() : "");
        }
        if (error->is_string()) return AskStreamEvent::failed(error->get<std::string>());
    }

    if (provider != EnhancementProvider::anthropic) {
        const auto* choices = member(object, "choices");
        if (!choices || !choices->is_array() || choices->empty()) return std::nullopt;
        for (const auto& choice : *choices)
            if (!choice.is_object()) return std::nullopt;
        const auto* delta = member((*choices)[0], "delta");
        if (!delta || !delta->is_object()) return std::nullopt;
        if (auto text = nonEmptyString(member(*delta, "content"))) return AskStreamEvent::textPiece(std::move(*text));
        return std::nullopt;
    }

    const auto* type = member(object, "type");
    if (!type || !type->is_string()) return std::nullopt;
    const auto kind = type->get<std::string>();
    if (kind == "content_block_delta") {
        const auto* delta = member(object, "delta");
        if (!delta || !delta->is_object()) return std::nullopt;
        const auto* deltaType = member(*delta, "type");
        if (!deltaType || !deltaType->is_string() || deltaType->get<std::string>() != "text_delta") return std::nullopt;
        if (auto text = nonEmptyString(member(*delta, "text"))) return AskStreamEvent::textPiece(std::move(*text));
        return std::nullopt;
    }
    if (kind == "message_delta") {
        const auto* delta = member(object, "delta");
        if (!delta || !delta->is_object()) return std::nullopt;
        const auto* reason = member(*delta, "stop_reason");
        if (reason && reason->is_string() && reason->get<std::string>() == "refusal") return AskStreamEvent::refused();
        return std::nullopt;
    }
    if (kind == "message_stop") return AskStreamEvent::finished();
    return std::nullopt;
}

namespace {

// Reads one streamed response; the same result as streamPlan.
bool readStream(HttpBodyStream& stream, const HttpResponseHead& head, CloudAIClearance& clearance,
                EnhancementProvider provider, const AIProviderSession& session,
                const AIEnhancementService::TextAction& onText) {
    if (head.status < 200 || head.status > 299) {
        const auto body = readBody(stream, AIEnhancementService::errorBodyLimit, session.stop);
        throw AIEnhancementError::httpFailure(head.status, AIEnhancementService::safeErrorDetail(body));
    }
    const std::string mime = lowercased(head.header("Content-Type").value_or(""));
    if (mime.find("json") != std::string::npos) {
        const auto body = readBody(stream, AIEnhancementService::oneReplyLimit, session.stop);
        const auto text = AIEnhancementService::extractMarkdown(provider, body);
        session.onMain([&] { onText(text); });
        return true;
    }

    SSELineSplitter splitter;
    bool sawText = false;
    // Returns true when the stream ended with its end marker.
    const auto handle = [&](const std::string& line) -> bool {
        throwIfCancelled(session.stop);
        clearance.checkStillCleared();
        const auto event = AskStreamParser::event(line, provider);
        if (!event) return false;
        switch (event->kind) {
        case AskStreamEvent::Kind::text:
            session.onMain([&] { onText(event->text); });
            sawText = true;
            return false;
        case AskStreamEvent::Kind::failed:
            throw AIEnhancementError::providerRefused(event->text.empty() ? "the answer stopped part way through."
                                                                          : event->text);
        case AskStreamEvent::Kind::refused:
            throw AIEnhancementError::providerRefused("it declined to answer this question.");
        case AskStreamEvent::Kind::finished:
            if (!sawText) throw AIEnhancementError::emptyResponse();
            return true;
        }
        return false;
    };
    while (auto piece = stream.next(session.stop)) {
        for (const char byte : *piece) {
            if (auto line = splitter.append(static_cast<std::uint8_t>(byte))) {
                if (handle(*line)) return true;
            } else if (splitter.pendingSize() > AIEnhancementService::oneReplyLimit) {
                // One endless line would otherwise grow without bound while bytes keep coming.
                throw AIEnhancementError::unreadableResponse();
            }
        }
    }
    if (auto last = splitter.finish()) {
        throwIfCancelled(session.stop);
        clearance.checkStillCleared();
        if (const auto event = AskStreamParser::event(*last, provider)) {
            switch (event->kind) {
            case AskStreamEvent::Kind::text:
                session.onMain([&] { onText(event->text); });
                return false;
            case AskStreamEvent::Kind::failed:
                throw AIEnhancementError::providerRefused(
                    event->text.empty() ? "the answer stopped part way through." : event->text);
            case AskStreamEvent::Kind::refused:
                throw AIEnhancementError::providerRefused("it declined to answer this question.");
            case AskStreamEvent::Kind::finished: break;
            }
        }
    }
    if (!sawText) throw AIEnhancementError::emptyResponse();
    return false;
}

} // namespace

bool AIEnhancementService::streamPlan(const EnhancementRequestPlan& plan, CloudAIClearance& clearance,
                                      EnhancementProvider provider, const AIProviderSession& session,
                                      NetworkPurpose purpose, const TextAction& onText) {
    clearance.checkStillCleared();
    HttpRequest request = detail::providerRequest(plan, provider);
    std::erase_if(request.headers, [](const auto& header) { return lowercased(header.first) == "accept"; });
    request.headers.emplace_back("Accept", "text/event-stream");

    // The stop source fires on revocation and on the caller's cancellation; the body stream listens to it
    // from the moment it exists, so a revocation at any point cancels the transfer.
    auto stopper = std::make_shared<CloudAIRequestStopper>();
    const Uuid token = clearance.begin([stopper] { stopper->fire(); });
    struct Unregister {
        CloudAIClearance& clearance;
        Uuid token;
        ~Unregister() { clearance.end(token); }
    } unregister{clearance, token};
    std::stop_source requestStop;
    stopper->arm([requestStop]() mutable { requestStop.request_stop(); });
    std::stop_callback callerStop(session.stop, [requestStop]() mutable { requestStop.request_stop(); });

    RecordedRequestInfo info;
    info.feature = NetworkFeature::aiKey;
    info.meetings = detail::sortedMeetingIDs(clearance);
    info.purpose = purpose;
    info.provider = enhancement_provider::displayName(provider);

    RecordedNetwork::RecordedBytes recorded;
    try {
        recorded = RecordedNetwork::bytes(request, info, session.client, *session.recorder, requestStop.get_token());
    } catch (...) {
        clearance.checkStillCleared();
        throw;
    }
    const auto finishCall = [&] { recorded.call.finish(recorded.stream->received(), NetworkEntry::Outcome::answered); };
    try {
        clearance.checkStillCleared();
    } catch (...) {
        recorded.stream->cancel();
        finishCall();
        throw;
    }
    try {
        const bool ended = readStream(*recorded.stream, recorded.head, clearance, provider, session, onText);
        recorded.stream->cancel();
        finishCall();
        return ended;
    } catch (...) {
        recorded.stream->cancel();
        finishCall();
        clearance.checkStillCleared();
        throw;
    }
}

bool AIEnhancementService::streamWithRetries(CloudAIClearance& clearance, const ProviderTarget& target,
                                             const std::string& prompt, const std::vector<ChatMessage>& history,
                                             const AIProviderSession& session, NetworkPurpose purpose,
                                             const TextAction& onText, bool* streamed) {
    bool thinkingWanted = target.thinking;
    bool streamingWanted = true;
    for (;;) {
        EnhancementRequestPlan plan;
        try {
            PlanInput input;
            input.provider = target.provider;
            input.model = target.model;
            input.prompt = prompt;
            input.apiKey = target.apiKey;
            input.customBaseURL = target.customBaseURL;
            input.workspaceID = target.workspaceID;
            input.thinking = thinkingWanted;
            input.history = history;
            input.stream = streamingWanted;
            plan = buildRequestPlan(clearance, input, session.hosts);
        } catch (...) {
            rethrowSanitized(target.apiKey);
        }
        try {
            if (streamed) *streamed = streamingWanted;
            if (streamingWanted) return streamPlan(plan, clearance, target.provider, session, purpose, onText);
            const auto reply = send(plan, clearance, target.provider, session, purpose);
            const auto text = extractMarkdown(target.provider, reply);
            session.onMain([&] { onText(text); });
            return true;
        } catch (const AIEnhancementError& error) {
            if (target.thinking && thinkingWanted && fitsReasoningRetry(error, target.provider, true)) {
                thinkingWanted = false;
                continue;
            }
            if (streamingWanted && error.which() == AIEnhancementError::Case::httpFailure &&
                (error.status() == 422 || error.status() == 400) && mentionsStream(error)) {
                streamingWanted = false;
                continue;
            }
            rethrowSanitized(target.apiKey);
        } catch (...) {
            rethrowSanitized(target.apiKey);
        }
    }
}

void AIEnhancementService::streamAnswer(CloudAIClearance& clearance, const ProviderTarget& target,
                                        const std::string& prompt, const std::vector<ChatMessage>& history,
                                        const AIProviderSession& session, const TextAction& onText) {
    streamWithRetries(clearance, target, prompt, history, session, NetworkPurpose::ask, onText);
}

} // namespace lumivane
