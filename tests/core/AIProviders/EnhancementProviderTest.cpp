#include "core/AIProviders/AIEnhancementError.h"
#include "core/AIProviders/EnhancementProvider.h"
#include "platform/defaults/InMemoryUserDefaults.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(EnhancementProvider, RawValuesAreExactAndCaseSensitive) {
    EXPECT_EQ(enhancement_provider::fromRaw("openai"), EnhancementProvider::openAI);
    EXPECT_EQ(enhancement_provider::fromRaw("OpenAI"), std::nullopt);
    EXPECT_EQ(enhancement_provider::fromRaw("openAI"), std::nullopt);
    for (const auto provider : enhancement_provider::allCases())
        EXPECT_EQ(enhancement_provider::fromRaw(enhancement_provider::rawValue(provider)), provider);
    EXPECT_EQ(enhancement_provider::displayName(EnhancementProvider::custom), "Custom endpoint");
    EXPECT_EQ(enhancement_provider::displayName(EnhancementProvider::xai), "xAI");
}

TEST(EnhancementProvider, EndpointsFollowTheHostTable) {
    EXPECT_EQ(enhancement_provider::chatCompletionsURL(EnhancementProvider::openAI),
              "https://api.openai.com/v1/chat/completions");
    EXPECT_EQ(enhancement_provider::chatCompletionsURL(EnhancementProvider::google),
              "https://generativelanguage.googleapis.com/v1beta/openai/chat/completions");
    EXPECT_EQ(enhancement_provider::chatCompletionsURL(EnhancementProvider::anthropic), std::nullopt);
    EXPECT_EQ(enhancement_provider::chatCompletionsURL(EnhancementProvider::custom), std::nullopt);

    InMemoryUserDefaults defaults;
    defaults.setString("enhancement.host.xai", "https://127.0.0.1:4443/");
    defaults.setString("enhancement.host.openai", "http://plain.example");  // never plain http
    const auto hosts = ProviderHosts::fromSettings(defaults);
    EXPECT_EQ(enhancement_provider::chatCompletionsURL(EnhancementProvider::xai, hosts),
              "https://127.0.0.1:4443/v1/chat/completions");
    EXPECT_EQ(hosts.openAI, "https://api.openai.com");
}

TEST(EnhancementProvider, SeedListsEndWithGoogleAndCustomIsEmpty) {
    EXPECT_TRUE(enhancement_provider::seedModels(EnhancementProvider::custom).empty());
    const auto& all = EnhancementModel::allKnown();
    ASSERT_EQ(all.size(), 14u);
    EXPECT_EQ(all.front().id, "claude-opus-5");
    EXPECT_EQ(all.back().id, "gemini-3-pro");
    EXPECT_EQ(enhancement_provider::seedModels(EnhancementProvider::anthropic)[3].name, "Haiku 4.5");
}

TEST(AIEnhancementError, MessagesAndEquality) {
    EXPECT_STREQ(AIEnhancementError::httpFailure(400, "").what(),
                 "The provider returned an error (HTTP 400). The local Smart Note is untouched.");
    EXPECT_STREQ(AIEnhancementError::httpFailure(429, "rate_limit_error").what(),
                 "The provider returned an error (HTTP 429): rate_limit_error");
    EXPECT_STREQ(AIEnhancementError::providerRefused("no").what(), "The provider refused the request: no");
    EXPECT_STREQ(AIEnhancementError::invalidEndpoint().what(), "The endpoint URL is not valid.");
    EXPECT_FALSE(AIEnhancementError::httpFailure(400, "a") == AIEnhancementError::httpFailure(400, "b"));
    EXPECT_TRUE(AIEnhancementError::emptyResponse() == AIEnhancementError::emptyResponse());
    EXPECT_EQ(AIEnhancementError::missingCustomEndpoint().caseName(), "missingCustomEndpoint");
}

} // namespace
} // namespace lumivane
