#include "core/AIProviders/AIEnhancementService.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Service = AIEnhancementService;

nlohmann::json body(const EnhancementRequestPlan& plan) { return nlohmann::json::parse(plan.body); }

Service::PlanInput input(EnhancementProvider provider) {
    Service::PlanInput in;
    in.provider = provider;
    in.model = " gpt-5.5\n";
    in.prompt = "Summarise.";
    in.apiKey = "sk-test";
    return in;
}

AIEnhancementError::Case failure(const Service::PlanInput& in) {
    try {
        Service::buildRequestPlan(*CloudAIClearance::noContent(), in);
    } catch (const AIEnhancementError& error) {
        return error.which();
    }
    ADD_FAILURE() << "no error";
    return AIEnhancementError::Case::emptyComposedNote;
}

TEST(RequestPlan, ModelIsCheckedFirstAndTrimmed) {
    auto in = input(EnhancementProvider::custom);
    in.model = "  ";
    EXPECT_EQ(failure(in), AIEnhancementError::Case::missingModel);
    in.model = "local";
    EXPECT_EQ(failure(in), AIEnhancementError::Case::missingCustomEndpoint);
    const auto plan = Service::buildRequestPlan(*CloudAIClearance::noContent(), input(EnhancementProvider::openAI));
    EXPECT_EQ(body(plan)["model"], "gpt-5.5");
    EXPECT_EQ(body(plan)["messages"], nlohmann::json::parse(R"([{"role":"user","content":"Summarise."}])"));
    EXPECT_FALSE(body(plan).contains("stream"));
    EXPECT_EQ(plan.header("Authorization"), "Bearer sk-test");
    EXPECT_EQ(plan.header("Content-Type"), "application/json");
}

TEST(RequestPlan, CustomBaseURLs) {
    struct Case {
        std::string base;
        std::optional<std::string> url;  // none: invalidEndpoint
    };
    const Case cases[] = {
        {"https://models.example/", "https://models.example/v1/chat/completions"},
        {"https://models.example//", "https://models.example//v1/chat/completions"},
        {" https://models.example/v1 ", "https://models.example/v1/v1/chat/completions"},
        {"http://localhost:8080", "http://localhost:8080/v1/chat/completions"},
        {"http://127.0.0.1:8080", std::nullopt},
        {"http://models.example", std::nullopt},
        {"ftp://localhost", std::nullopt},
        {"not a url", std::nullopt},
    };
    for (const auto& c : cases) {
        auto in = input(EnhancementProvider::custom);
        in.customBaseURL = c.base;
        if (c.url) {
            EXPECT_EQ(Service::buildRequestPlan(*CloudAIClearance::noContent(), in).url, *c.url) << c.base;
        } else {
            EXPECT_EQ(failure(in), AIEnhancementError::Case::invalidEndpoint) << c.base;
        }
    }
}

TEST(RequestPlan, ReasoningMemberOnlyForOpenAIAndXAI) {
    for (const auto provider : enhancement_provider::allCases()) {
        auto in = input(provider);
        in.customBaseURL = "https://models.example";
        in.thinking = true;
        const auto sent = body(Service::buildRequestPlan(*CloudAIClearance::noContent(), in));
        const bool expected = provider == EnhancementProvider::openAI || provider == EnhancementProvider::xai;
        EXPECT_EQ(sent.contains("reasoning_effort"), expected) << enhancement_provider::rawValue(provider);
        if (expected) {
            EXPECT_EQ(sent["reasoning_effort"], "high");
        }
    }
}

TEST(RequestPlan, ChatCompletionsStructuredAndStreamedWithHistory) {
    auto in = input(EnhancementProvider::xai);
    in.structuredOutputSchema = nlohmann::json{{"type", "object"}};
    in.stream = true;
    in.history = {{ChatMessage::Role::user, "First?"}, {ChatMessage::Role::assistant, "Answer."}};
    const auto sent = body(Service::buildRequestPlan(*CloudAIClearance::noContent(), in));
    EXPECT_EQ(sent["stream"], true);
    EXPECT_EQ(sent["response_format"],
              nlohmann::json::parse(R"({"type":"json_schema","json_schema":{"name":"meeting_notes","strict":true,"schema":{"type":"object"}}})"));
    ASSERT_EQ(sent["messages"].size(), 3u);
    EXPECT_EQ(sent["messages"][1], nlohmann::json::parse(R"({"role":"assistant","content":"Answer."})"));
    EXPECT_FALSE(sent.contains("max_tokens"));
    EXPECT_FALSE(sent.contains("temperature"));
}

TEST(RequestPlan, AnthropicOutputFormatToolModeAndWorkspace) {
    auto in = input(EnhancementProvider::anthropic);
    in.structuredOutputSchema = nlohmann::json{{"type", "object"}, {"properties", {{"title", {{"type", "string"}, {"maxLength", 9}}}}}};
    in.thinking = true;
    in.workspaceID = " ws-1 ";
    auto plan = Service::buildRequestPlan(*CloudAIClearance::noContent(), in);
    EXPECT_EQ(plan.url, "https://api.anthropic.com/v1/messages");
    EXPECT_EQ(plan.header("x-api-key"), "sk-test");
    EXPECT_EQ(plan.header("anthropic-version"), "2023-06-01");
    EXPECT_EQ(plan.header("anthropic-workspace-id"), "ws-1");
    auto sent = body(plan);
    EXPECT_EQ(sent["max_tokens"], 16000);
    EXPECT_EQ(sent["thinking"], nlohmann::json::parse(R"({"type":"adaptive"})"));
    EXPECT_EQ(sent["output_config"]["format"]["schema"],
              nlohmann::json::parse(R"({"type":"object","additionalProperties":false,"properties":{"title":{"type":"string"}}})"));
    EXPECT_FALSE(sent.contains("tools"));

    in.anthropicToolFallback = true;
    in.workspaceID = " \n";
    plan = Service::buildRequestPlan(*CloudAIClearance::noContent(), in);
    EXPECT_EQ(plan.header("anthropic-workspace-id"), std::nullopt);
    sent = body(plan);
    EXPECT_FALSE(sent.contains("thinking"));
    EXPECT_FALSE(sent.contains("output_config"));
    EXPECT_EQ(sent["tools"][0]["name"], "submit_meeting_notes");
    EXPECT_EQ(sent["tools"][0]["input_schema"], *in.structuredOutputSchema);
    EXPECT_EQ(sent["tool_choice"], nlohmann::json::parse(R"({"type":"auto"})"));
    EXPECT_EQ(sent["messages"].back(),
              nlohmann::json::parse(R"({"role":"user","content":"Call submit_meeting_notes with the notes."})"));
}

TEST(RequestPlan, AnthropicSchemaRewrite) {
    const auto schema = nlohmann::json::parse(
        R"({"type":"array","minItems":1,"maxItems":5,"items":{"type":"object","properties":{},"additionalProperties":true}})");
    EXPECT_EQ(Service::anthropicSchema(schema),
              nlohmann::json::parse(
                  R"({"type":"array","minItems":1,"items":{"type":"object","properties":{},"additionalProperties":false}})"));
    auto two = schema;
    two["minItems"] = 2;
    EXPECT_FALSE(Service::anthropicSchema(two).contains("minItems"));
    EXPECT_EQ(Service::anthropicSchema(nlohmann::json::parse(R"({"properties":{"pattern":{"type":"string"}}})")),
              nlohmann::json::parse(R"({"properties":{}})"));
}

TEST(RequestPlan, MessagesPassTheClearancesScrub) {
    auto in = input(EnhancementProvider::openAI);
    in.prompt = "About [Secret plan](lumivane://meeting/E621E1F8-C36C-495A-93FC-0C247A3E6E5F)";
    const auto sent = body(Service::buildRequestPlan(*CloudAIClearance::noContent(), in));
    EXPECT_EQ(sent["messages"][0]["content"],
              "About [A meeting](lumivane://meeting/E621E1F8-C36C-495A-93FC-0C247A3E6E5F)");
}

} // namespace
} // namespace lumivane
