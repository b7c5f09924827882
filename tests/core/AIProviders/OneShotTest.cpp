#include "core/AIProviders/AIEnhancementService.h"
#include "core/AIProviders/FakeProvider.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Service = AIEnhancementService;
using testing::FakeProvider;

ProviderTarget target(EnhancementProvider provider, bool thinking = false) {
    ProviderTarget t;
    t.provider = provider;
    t.model = "model-1";
    t.apiKey = "sk-one-shot";
    t.thinking = thinking;
    return t;
}

std::string chatReply(const std::string& text) {
    return nlohmann::json{{"choices", {{{"message", {{"content", text}}}, {"finish_reason", "stop"}}}}}.dump();
}

TEST(OneShot, EnhanceRetriesWithoutReasoningOnlyWhenItWasAsked) {
    FakeProvider provider;
    provider.replyJSON(400, R"({"error":{"param":"reasoning_effort"}})");
    provider.replyJSON(200, chatReply("  answer "));
    const auto clearance = CloudAIClearance::noContent();
    EXPECT_EQ(Service::enhance(*clearance, target(EnhancementProvider::openAI, true), "Q", provider.session(),
                               NetworkPurpose::ask),
              "  answer ");
    ASSERT_EQ(provider.requestCount(), 2u);
    EXPECT_FALSE(provider.requests()[1].json().contains("reasoning_effort"));

    FakeProvider noThinking;
    noThinking.replyJSON(400, R"({"error":{"param":"reasoning_effort"}})");
    EXPECT_THROW(Service::enhance(*clearance, target(EnhancementProvider::openAI), "Q", noThinking.session(),
                                  NetworkPurpose::ask),
                 AIEnhancementError);
    EXPECT_EQ(noThinking.requestCount(), 1u);
}

TEST(OneShot, KeyTestSendsTheFixedPromptAndFailsOnAnEmptyReply) {
    FakeProvider provider;
    provider.replyJSON(200, chatReply("OK"));
    provider.replyJSON(200, chatReply(" "));
    const auto session = provider.session();
    EXPECT_NO_THROW(Service::testConnection(target(EnhancementProvider::xai), session));
    EXPECT_EQ(provider.requests()[0].json()["messages"][0]["content"], "Reply with only the word: OK");
    try {
        Service::testConnection(target(EnhancementProvider::xai), session);
        ADD_FAILURE();
    } catch (const AIEnhancementError& error) {
        EXPECT_STREQ(error.what(), "The provider returned no note text. The local Smart Note is untouched.");
    }
    EXPECT_EQ(session.recorder->allEntries().at(0).purpose, NetworkPurpose::keyTest);
}

TEST(OneShot, StructuredNotesFallBackToTheToolForAnthropic) {
    FakeProvider provider;
    provider.replyJSON(400, R"({"error":{"type":"invalid_request_error","message":"output_config.format: unsupported"}})");
    provider.replyJSON(200, R"({"content":[{"type":"tool_use","input":{"title":"Plan","topics":[],"decisions":[],"actions":[],"questions":[]}}],"stop_reason":"tool_use"})");
    std::vector<std::string> replies;
    const auto notes = Service::enhanceStructured(*CloudAIClearance::noContent(), target(EnhancementProvider::anthropic, true),
                                                  "Write notes", provider.session(),
                                                  [&](const std::string& body) { replies.push_back(body); });
    EXPECT_EQ(notes.title, "Plan");
    EXPECT_EQ(replies.size(), 2u);
    const auto requests = provider.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].json().contains("output_config"));
    EXPECT_TRUE(requests[0].json().contains("thinking"));
    EXPECT_TRUE(requests[1].json().contains("tools"));
    EXPECT_FALSE(requests[1].json().contains("thinking"));

    FakeProvider other;
    other.replyJSON(400, R"({"error":{"type":"invalid_request_error","message":"max_tokens too large"}})");
    EXPECT_THROW(Service::enhanceStructured(*CloudAIClearance::noContent(), target(EnhancementProvider::anthropic),
                                            "Write notes", other.session()),
                 AIEnhancementError);
    EXPECT_EQ(other.requestCount(), 1u);
}

TEST(OneShot, TitlesTidyAndPolish) {
    FakeProvider provider;
    provider.replyJSON(200, chatReply("# Budget Review Plan."));
    provider.replyJSON(200, chatReply("```markdown\n- [ ] Call Ana\n```"));
    provider.replyJSON(200, chatReply("[1] One.\n[2] Two."));
    provider.replyJSON(200, chatReply("[1] Only one."));
    const auto session = provider.session();
    const auto clearance = CloudAIClearance::noContent();
    const auto t = target(EnhancementProvider::openAI);
    EXPECT_EQ(Service::generateTitle(*clearance, t, "## Moments you marked\n\n- x `00:00:01`\n", session), "");
    EXPECT_EQ(provider.requestCount(), 0u);
    EXPECT_EQ(Service::generateTitle(*clearance, t, "Budget talk", session), "Budget Review Plan");
    EXPECT_EQ(Service::tidyNote(*clearance, t, "call ana", session), "- [ ] Call Ana");
    EXPECT_EQ(Service::polishTranscript(*clearance, t, {"one", "two"}, session, NetworkPurpose::transcript),
              (std::vector<std::string>{"One.", "Two."}));
    try {
        Service::polishTranscript(*clearance, t, {"one", "two"}, session, NetworkPurpose::transcript);
        ADD_FAILURE();
    } catch (const AIEnhancementError& error) {
        EXPECT_EQ(error, AIEnhancementError::unreadableResponse());
    }
    const auto requests = provider.requests();
    EXPECT_EQ(session.recorder->allEntries().at(0).purpose, NetworkPurpose::title);
    EXPECT_EQ(session.recorder->allEntries().at(1).purpose, NetworkPurpose::tidy);
}

TEST(OneShot, PromptTextsAndCleanUp) {
    EXPECT_TRUE(Service::titlePrompt("Note").starts_with("Write a title for this meeting note.\n\nRules:\n"));
    EXPECT_TRUE(Service::titlePrompt("Note").ends_with("- Reply with the title alone and nothing else.\n\nNote"));
    const std::string longNote(10000, 'x');
    EXPECT_EQ(Service::titlePrompt(longNote).size(), Service::titlePrompt("").size() + 4000);
    std::string accented;
    for (int i = 0; i < 7000; ++i) accented += "\xC3\xA9";
    EXPECT_EQ(Service::tidyPrompt(accented).size(), Service::tidyPrompt("").size() + 2 * 6000);
    EXPECT_TRUE(Service::tidyPrompt("").ends_with("Notes:\n"));
    EXPECT_FALSE(Service::titleRequestHasWords(" .,;\n"));
    EXPECT_TRUE(Service::titleRequestHasWords("7"));

    struct Case {
        std::string reply;
        std::string title;
    };
    const Case titles[] = {
        {"# Budget review plan.", "Budget review plan"},
        {"Title: Hiring update", "Hiring update"},
        {"Roadmap\nsecond line", "Roadmap"},
        {"\"Title: Quoted\"", "Title: Quoted"},
        {"\"...\"", ""},
        {std::string(120, 'a'), std::string(80, 'a')},
    };
    for (const auto& c : titles) EXPECT_EQ(Service::sanitizeTitle(c.reply), c.title) << c.reply;

    EXPECT_EQ(Service::cleanTidyReply("```md\n# A\n- b\n```\n"), "# A\n- b");
    EXPECT_EQ(Service::cleanTidyReply("```\n# A\n- b"), "# A\n- b");
    EXPECT_EQ(Service::cleanTidyReply("  # A  \n"), "# A");
}

} // namespace
} // namespace lumivane
