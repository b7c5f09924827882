#include "core/AIProviders/AIEnhancementService.h"

#include "core/NetworkLog/HttpClient.h"
#include "core/base/Text.h"
#include "core/concurrency/Cancellation.h"
#include "core/json/JSONReading.h"

#include <algorithm>
#include <set>

namespace lumivane {

namespace {

const char* declinedText = "the provider declined to process this meeting. Your local note is unaffected.";

std::optional<nlohmann::json> parseObject(const std::string& data) {
    auto value = nlohmann::json::parse(data, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

const nlohmann::json* member(const nlohmann::json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> stringMember(const nlohmann::json& object, const char* name) {
    const auto* value = member(object, name);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// choices[0].message.content of a chat-completions reply.
std::optional<std::string> chatContent(const nlohmann::json& root) {
    const auto* choices = member(root, "choices");
    if (!choices || !choices->is_array() || choices->empty()) return std::nullopt;
    const auto* message = member((*choices)[0], "message");
    if (!message) return std::nullopt;
    return stringMember(*message, "content");
}

// The "text" blocks of an Anthropic reply joined with nothing between them.
std::string anthropicText(const nlohmann::json& root) {
    std::string text;
    const auto* content = member(root, "content");
    if (!content || !content->is_array()) return text;
    for (const auto& block : *content)
        if (stringMember(block, "type") == "text")
            if (const auto piece = stringMember(block, "text")) text += *piece;
    return text;
}

void throwRefusalIfAny(const nlohmann::json& root) {
    if (const auto* error = member(root, "error"); error && error->is_object())
        if (const auto message = stringMember(*error, "message")) throw AIEnhancementError::providerRefused(*message);
    if (stringMember(root, "stop_reason") == "refusal") throw AIEnhancementError::providerRefused(declinedText);
}

bool isAcceptedToken(const std::string& token) {
    if (token.empty() || token.size() > 64) return false;
    return std::all_of(token.begin(), token.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == '-';
    });
}

std::string replacingAll(std::string text, std::string_view from, std::string_view to) {
    if (from.empty()) return text;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

std::string AIEnhancementService::extractMarkdown(EnhancementProvider provider, const std::string& data) {
    const auto root = parseObject(data);
    if (!root) throw AIEnhancementError::unreadableResponse();
    std::optional<std::string> text =
        provider == EnhancementProvider::anthropic ? std::optional(anthropicText(*root)) : chatContent(*root);
    if (text && !trimmedWhitespaceAndNewlines(*text).empty()) return *text;
    throwRefusalIfAny(*root);
    throw AIEnhancementError::emptyResponse();
}

MeetingNotes AIEnhancementService::extractMeetingNotes(EnhancementProvider provider, const std::string& data) {
    const auto root = parseObject(data);
    if (!root) throw AIEnhancementError::unreadableResponse();
    throwRefusalIfAny(*root);
    std::string notesJSON;
    if (provider != EnhancementProvider::anthropic) {
        const auto content = chatContent(*root);
        if (!content || trimmedWhitespaceAndNewlines(*content).empty()) throw AIEnhancementError::emptyResponse();
        notesJSON = *content;
    } else {
        const nlohmann::json* toolBlock = nullptr;
        if (const auto* content = member(*root, "content"); content && content->is_array())
            for (const auto& block : *content)
                if (stringMember(block, "type") == "tool_use") {
                    toolBlock = &block;
                    break;
                }
        const nlohmann::json* input = toolBlock ? member(*toolBlock, "input") : nullptr;
        if (input) {
            if (!input->is_object() && !input->is_array())
                throw AIEnhancementError::structuredDecodingFailed("the notes tool returned no notes.");
            notesJSON = input->dump();
        } else {
            notesJSON = anthropicText(*root);
            if (trimmedWhitespaceAndNewlines(notesJSON).empty()) throw AIEnhancementError::emptyResponse();
        }
    }
    const auto value = nlohmann::json::parse(notesJSON, nullptr, false);
    if (value.is_discarded())
        throw AIEnhancementError::structuredDecodingFailed("The data couldn't be read because it isn't in the correct format.");
    try {
        return MeetingNotes::fromJSON(value);
    } catch (const std::exception& error) {
        throw AIEnhancementError::structuredDecodingFailed(error.what());
    }
}

AIEnhancementService::ResponseMetadata AIEnhancementService::responseMetadata(EnhancementProvider provider,
                                                                              const std::string& data) {
    ResponseMetadata metadata;
    const auto root = parseObject(data);
    if (!root) return metadata;
    std::optional<std::string> stop;
    const nlohmann::json* count = nullptr;
    const auto* usage = member(*root, "usage");
    if (provider != EnhancementProvider::anthropic) {
        if (const auto* choices = member(*root, "choices"); choices && choices->is_array() && !choices->empty())
            stop = stringMember((*choices)[0], "finish_reason");
        if (usage) {
            count = member(*usage, "completion_tokens");
            if (!count) count = member(*usage, "output_tokens");
        }
    } else {
        stop = stringMember(*root, "stop_reason");
        if (usage) count = member(*usage, "output_tokens");
    }
    static const std::set<std::string> known{"end_turn", "max_tokens",     "stop_sequence", "tool_use",     "refusal",
                                             "stop",     "length",         "content_filter", "function_call"};
    if (stop && known.count(*stop)) metadata.stopReason = *stop;
    if (count && count->is_number_unsigned()) metadata.outputTokens = std::to_string(count->get<unsigned long long>());
    else if (count && count->is_number_integer() && count->get<long long>() >= 0)
        metadata.outputTokens = std::to_string(count->get<long long>());
    return metadata;
}

std::string AIEnhancementService::safeErrorDetail(const std::string& errorBody) {
    auto parsed = nlohmann::json::parse(errorBody, nullptr, false);
    nlohmann::json root = nlohmann::json::object();
    if (!parsed.is_discarded()) {
        if (parsed.is_object()) root = parsed;
        else if (parsed.is_array() && !parsed.empty() && parsed[0].is_object()) root = parsed[0];
    }
    std::vector<std::string> tokens;
    const auto offer = [&](const nlohmann::json* value) {
        if (!value) return;
        std::string token;
        if (value->is_string()) token = value->get<std::string>();
        else if (value->is_number()) token = value->dump();
        else return;
        if (isAcceptedToken(token) && std::find(tokens.begin(), tokens.end(), token) == tokens.end())
            tokens.push_back(token);
    };
    std::string message;
    if (const auto* error = member(root, "error")) {
        if (error->is_object()) {
            for (const char* name : {"type", "code", "status", "param"}) offer(member(*error, name));
            message = stringMember(*error, "message").value_or("");
        } else if (error->is_string()) {
            offer(error);
            message = error->get<std::string>();
        }
    }
    offer(member(root, "code"));
    const std::string lowerMessage = lowercased(message);
    for (const char* name :
         {"reasoning_effort", "thinking", "stream", "output_config", "tool_choice", "response_format", "format"}) {
        if (lowerMessage.find(name) != std::string::npos) {
            const nlohmann::json token = name;
            offer(&token);
        }
    }
    std::string detail;
    for (const auto& token : tokens) {
        if (!detail.empty()) detail += ", ";
        detail += token;
    }
    return detail;
}

std::exception_ptr AIEnhancementService::sanitizedError(std::exception_ptr error, std::string_view apiKey) {
    const std::string key = trimmedWhitespaceAndNewlines(apiKey);
    const auto scrub = [&](const std::string& text) { return key.empty() ? text : replacingAll(text, key, "[redacted]"); };
    try {
        std::rethrow_exception(error);
    } catch (const AIEnhancementError& known) {
        if (!known.hasDetail()) return error;
        return std::make_exception_ptr(known.withDetail(scrub(known.detail())));
    } catch (const CancellationError&) {
        return error;
    } catch (const MeetingIsKeptOnDevice&) {
        return error;
    } catch (const UrlError& urlError) {
        // Kept a URL error, so a time-out or a cancellation is still recognisable by its code.
        return std::make_exception_ptr(UrlError(urlError.code(), scrub(urlError.what())));
    } catch (const AIEnhancementDomainError& domainError) {
        return std::make_exception_ptr(AIEnhancementDomainError(domainError.code(), scrub(domainError.what())));
    } catch (const std::exception& other) {
        return std::make_exception_ptr(AIEnhancementDomainError(0, scrub(other.what())));
    } catch (...) {
        return std::make_exception_ptr(AIEnhancementDomainError(0, "The request failed."));
    }
}

void AIEnhancementService::rethrowSanitized(std::string_view apiKey) {
    std::rethrow_exception(sanitizedError(std::current_exception(), apiKey));
}

std::string AIEnhancementService::errorMessage(const std::string& errorBody) {
    const auto root = parseObject(errorBody);
    if (!root) return "";
    const auto* error = member(*root, "error");
    if (!error || !error->is_object()) return "";
    return stringMember(*error, "message").value_or("");
}

bool AIEnhancementService::fitsReasoningRetry(const AIEnhancementError& error, EnhancementProvider provider,
                                              bool thinkingAsked) {
    if (!thinkingAsked || error.which() != AIEnhancementError::Case::httpFailure || error.status() != 400) return false;
    if (provider != EnhancementProvider::anthropic && provider != EnhancementProvider::openAI &&
        provider != EnhancementProvider::xai)
        return false;
    const std::string detail = lowercased(error.detail());
    return detail.find("reasoning_effort") != std::string::npos || detail.find("thinking") != std::string::npos;
}

} // namespace lumivane
