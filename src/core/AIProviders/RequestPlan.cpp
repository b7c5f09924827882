#include "core/AIProviders/AIEnhancementService.h"

#include "core/AIProviders/ProviderURL.h"
#include "core/base/Text.h"

namespace lumivane {

namespace {

bool isChatCompletions(EnhancementProvider provider) { return provider != EnhancementProvider::anthropic; }

} // namespace

EnhancementRequestPlan AIEnhancementService::buildRequestPlan(const CloudAIClearance& clearance,
                                                              const PlanInput& input, const ProviderHosts& hosts) {
    const std::string model = trimmedWhitespaceAndNewlines(input.model);
    if (model.empty()) throw AIEnhancementError::missingModel();

    nlohmann::json messages = nlohmann::json::array();
    for (const auto& message : input.history)
        messages.push_back({{"role", ChatMessage::rawValue(message.role)}, {"content", clearance.scrub(message.content)}});
    messages.push_back({{"role", "user"}, {"content", clearance.scrub(input.prompt)}});

    EnhancementRequestPlan plan;
    nlohmann::json body = nlohmann::json::object();
    if (isChatCompletions(input.provider)) {
        std::string endpoint;
        if (input.provider == EnhancementProvider::custom) {
            std::string base = trimmedWhitespaceAndNewlines(input.customBaseURL.value_or(""));
            if (base.empty()) throw AIEnhancementError::missingCustomEndpoint();
            if (base.back() == '/') base.pop_back();
            endpoint = base + "/v1/chat/completions";
        } else {
            endpoint = *enhancement_provider::chatCompletionsURL(input.provider, hosts);
        }
        const auto url = ProviderURL::parse(endpoint);
        if (!url || !url->passesSchemeCheck(input.provider == EnhancementProvider::custom))
            throw AIEnhancementError::invalidEndpoint();
        plan.url = endpoint;

        body["model"] = model;
        body["messages"] = std::move(messages);
        if (input.stream) body["stream"] = true;
        if (input.thinking && (input.provider == EnhancementProvider::openAI || input.provider == EnhancementProvider::xai))
            body["reasoning_effort"] = "high";
        if (input.structuredOutputSchema)
            body["response_format"] = {
                {"type", "json_schema"},
                {"json_schema", {{"name", "meeting_notes"}, {"strict", true}, {"schema", *input.structuredOutputSchema}}}};
        plan.headers = {{"Authorization", "Bearer " + input.apiKey}, {"Content-Type", "application/json"}};
    } else {
        const std::string endpoint = hosts.host(EnhancementProvider::anthropic) + "/v1/messages";
        const auto url = ProviderURL::parse(endpoint);
        if (!url || !url->passesSchemeCheck(false)) throw AIEnhancementError::invalidEndpoint();
        plan.url = endpoint;

        const bool toolMode = input.structuredOutputSchema && input.anthropicToolFallback;
        if (toolMode) messages.push_back({{"role", "user"}, {"content", "Call submit_meeting_notes with the notes."}});
        body["model"] = model;
        body["max_tokens"] = 16000;
        body["messages"] = std::move(messages);
        if (input.stream) body["stream"] = true;
        if (input.structuredOutputSchema) {
            if (input.anthropicToolFallback) {
                body["tools"] = nlohmann::json::array({{{"name", "submit_meeting_notes"},
                                                        {"description", "Submit the structured meeting notes."},
                                                        {"input_schema", *input.structuredOutputSchema}}});
                body["tool_choice"] = {{"type", "auto"}};
            } else {
                body["output_config"] = {
                    {"format", {{"type", "json_schema"}, {"schema", anthropicSchema(*input.structuredOutputSchema)}}}};
            }
        }
        if (input.thinking && !input.anthropicToolFallback) body["thinking"] = {{"type", "adaptive"}};
        plan.headers = {{"x-api-key", input.apiKey}, {"anthropic-version", "2023-06-01"},
                        {"content-type", "application/json"}};
        const std::string workspace = trimmedWhitespaceAndNewlines(input.workspaceID.value_or(""));
        if (!workspace.empty()) plan.headers.emplace_back("anthropic-workspace-id", workspace);
    }
    plan.body = body.dump();
    return plan;
}

nlohmann::json AIEnhancementService::anthropicSchema(const nlohmann::json& value) {
    if (value.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& element : value) out.push_back(anthropicSchema(element));
        return out;
    }
    if (!value.is_object()) return value;
    static const char* dropped[] = {"minimum", "maximum", "multipleOf", "minLength", "maxLength", "pattern", "maxItems"};
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, member] : value.items()) {
        bool drop = false;
        for (const char* name : dropped)
            if (key == name) drop = true;
        if (key == "minItems" && member.is_number_integer() && member.get<long long>() > 1) drop = true;
        if (!drop) out[key] = anthropicSchema(member);
    }
    const auto type = value.find("type");
    if (type != value.end() && type->is_string() && type->get<std::string>() == "object")
        out["additionalProperties"] = false;
    return out;
}

} // namespace lumivane
