#include "core/AIProviders/EnhancementModelCatalog.h"
#include "core/AIProviders/FakeProvider.h"
#include "platform/defaults/InMemoryUserDefaults.h"
#include "platform/secrets/InMemorySecretStore.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Catalog = EnhancementModelCatalog;
using P = EnhancementProvider;
using testing::FakeProvider;

std::vector<std::string> ids(const std::vector<EnhancementModel>& models) {
    std::vector<std::string> out;
    for (const auto& model : models) out.push_back(model.id);
    return out;
}

TEST(ModelCatalog, AnthropicPagesAreFollowedAndCached) {
    FakeProvider provider;
    provider.replyJSON(200, R"({"data":[{"id":"claude-opus-5","display_name":"Claude Opus 5","created_at":"2026-02-01T00:00:00Z"}],"has_more":true,"last_id":"claude-opus-5"})");
    provider.replyJSON(200, R"({"data":[{"id":"claude-sonnet-5","created_at":"2026-03-01T00:00:00.250Z"},{"id":"claude-opus-5"}],"has_more":false})");
    InMemoryUserDefaults defaults;
    const auto recorder = NetworkRecorder::make();
    Catalog catalog(defaults, provider.session(recorder));
    catalog.setNow([] { return Instant::fromSecondsSince1970(1'800'000'000); });
    int changes = 0;
    catalog.setOnChange([&] { ++changes; });
    catalog.refresh(P::anthropic, " ant-key \n", std::nullopt, " ws ");

    const auto requests = provider.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/v1/models");
    EXPECT_EQ(requests[0].query, "limit=1000");
    EXPECT_EQ(requests[1].query, "after_id=claude-opus-5&limit=1000");
    EXPECT_EQ(requests[0].header("x-api-key"), "ant-key");
    EXPECT_EQ(requests[0].header("anthropic-workspace-id"), "ws");
    EXPECT_EQ(requests[0].header("Cache-Control"), "no-store");

    EXPECT_EQ(ids(catalog.models(P::anthropic)), (std::vector<std::string>{"claude-sonnet-5", "claude-opus-5"}));
    EXPECT_EQ(catalog.models(P::anthropic)[1].name, "Claude Opus 5");  // the vendor's own display name
    EXPECT_TRUE(catalog.lastError().empty());
    EXPECT_TRUE(catalog.isRefreshing().empty());
    EXPECT_GT(changes, 0);
    ASSERT_TRUE(defaults.string("enhancement.modelCatalog.anthropic"));

    // A new catalog over the same settings starts from the cache, without a request.
    Catalog reloaded(defaults, provider.session());
    EXPECT_EQ(ids(reloaded.models(P::anthropic)), (std::vector<std::string>{"claude-sonnet-5", "claude-opus-5"}));
    reloaded.setNow([] { return Instant::fromSecondsSince1970(1'800'000'000 + 86'399); });
    reloaded.refreshIfStale(P::anthropic, "ant-key", std::nullopt, std::nullopt);
    EXPECT_EQ(provider.requestCount(), 2u);

    const auto entries = recorder->allEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].purpose, NetworkPurpose::models);
    EXPECT_EQ(entries[0].feature, NetworkFeature::aiKey);
    EXPECT_EQ(entries[0].provider, "Anthropic");
    EXPECT_TRUE(entries[0].meetingIDs.empty());
}

TEST(ModelCatalog, GooglePagingStopsAtTenPagesAndKeepsGenerators) {
    FakeProvider provider;
    for (int page = 0; page < 11; ++page)
        provider.replyJSON(200, nlohmann::json{{"models",
                                                 {{{"name", "models/gemini-" + std::to_string(page) + "-pro"},
                                                   {"supportedGenerationMethods", {"generateContent"}}},
                                                  {{"name", "models/embedding-" + std::to_string(page)},
                                                   {"supportedGenerationMethods", {"embedContent"}}},
                                                  {{"name", "models/no-methods-" + std::to_string(page)}}}},
                                                {"nextPageToken", "t" + std::to_string(page)}}
                                    .dump());
    InMemoryUserDefaults defaults;
    Catalog catalog(defaults, provider.session());
    catalog.refresh(P::google, "AIzaKEY", std::nullopt, std::nullopt);
    EXPECT_EQ(provider.requestCount(), 10u);
    EXPECT_EQ(provider.requests()[0].query, "key=AIzaKEY&pageSize=1000");
    EXPECT_EQ(provider.requests()[1].query, "key=AIzaKEY&pageSize=1000&pageToken=t0");
    EXPECT_EQ(catalog.models(P::google).size(), 10u);
    EXPECT_EQ(catalog.models(P::google)[0].id, "gemini-0-pro");
    EXPECT_EQ(catalog.models(P::google)[0].name, "Gemini 0 Pro");
    EXPECT_TRUE(catalog.lastError().empty());
}

TEST(ModelCatalog, OpenAIFilteringAndErrorsKeepThePreviousList) {
    FakeProvider provider;
    provider.replyJSON(200, R"({"data":[{"id":"gpt-5.5","created":100},{"id":"text-embedding-3"},{"id":"o3-deep-research"},{"id":"TTS-1"},{"id":"gpt-5.6-terra","created":200}]})");
    provider.replyJSON(401, R"({"error":{"message":"Incorrect API key provided: sk-live-abc.\nSee https://example.test"}})");
    provider.replyJSON(200, R"({"data":[{"id":"sk-live-abc-model"}]})");
    InMemoryUserDefaults defaults;
    Catalog catalog(defaults, provider.session());
    catalog.refresh(P::openAI, "sk-live-abc", std::nullopt, std::nullopt);
    EXPECT_EQ(ids(catalog.models(P::openAI)), (std::vector<std::string>{"gpt-5.6-terra", "gpt-5.5"}));
    EXPECT_EQ(catalog.models(P::openAI)[0].name, "GPT-5.6 Terra");
    EXPECT_EQ(provider.requests()[0].header("Authorization"), "Bearer sk-live-abc");

    catalog.refresh(P::openAI, "sk-live-abc", std::nullopt, std::nullopt);
    EXPECT_EQ(catalog.lastError().at(P::openAI),
              "Could not load models (HTTP 401): Incorrect API key provided: [key]. See https://example.test");
    EXPECT_EQ(catalog.models(P::openAI).size(), 2u);

    catalog.refresh(P::openAI, "sk-live-abc", std::nullopt, std::nullopt);
    EXPECT_EQ(catalog.lastError().at(P::openAI),
              "Could not load models. Your previous list is still available. Try again.");
    EXPECT_EQ(catalog.models(P::openAI).size(), 2u);

    catalog.refresh(P::openAI, " \n", std::nullopt, std::nullopt);
    EXPECT_EQ(catalog.lastError().at(P::openAI), "Save a key to load every model.");
    EXPECT_TRUE(catalog.isRefreshing().empty());
    EXPECT_EQ(provider.requestCount(), 3u);
}

TEST(ModelCatalog, CustomEndpointRules) {
    const auto url = [](const std::string& base) {
        return Catalog::buildModelsRequest(P::custom, "k", base, std::nullopt, std::nullopt).url;
    };
    EXPECT_EQ(url("http://localhost:8080///"), "http://localhost:8080/v1/models");
    EXPECT_EQ(url(" https://models.example/api/ "), "https://models.example/api/v1/models");
    for (const std::string bad : {"http://127.0.0.1:8080", "http://models.example", "https://models.example?x=1",
                                  "https://models.example#top", "https://user@models.example", "   "}) {
        InMemoryUserDefaults defaults;
        Catalog catalog(defaults);
        catalog.refresh(P::custom, "k", bad, std::nullopt);
        EXPECT_EQ(catalog.lastError().at(P::custom),
                  "Enter a valid HTTPS endpoint, or HTTP on localhost, then refresh models.")
            << bad;
    }
}

TEST(ModelCatalog, AKeyInACursorIsRefused) {
    FakeProvider provider;
    provider.replyJSON(200, R"({"models":[{"name":"models/gemini-3-pro","supportedGenerationMethods":["generateContent"]}],"nextPageToken":"xAIzaKEYx"})");
    InMemoryUserDefaults defaults;
    Catalog catalog(defaults, provider.session());
    catalog.store({{"gemini-old", "Old", P::google, std::nullopt}}, P::google, Instant::fromSecondsSince1970(1));
    catalog.refresh(P::google, "AIzaKEY", std::nullopt, std::nullopt);
    EXPECT_EQ(catalog.lastError().at(P::google), "Could not load models. Your previous list is still available. Try again.");
    EXPECT_EQ(ids(catalog.models(P::google)), std::vector<std::string>{"gemini-old"});
    EXPECT_EQ(provider.requestCount(), 1u);
}

TEST(ModelCatalog, UnusableCacheRecordsAreIgnoredAndLeftInPlace) {
    InMemoryUserDefaults defaults;
    defaults.setString("enhancement.modelCatalog.xai", R"({"fetchedAt":1,"models":[{"id":"grok-4.6","name":"  "}]})");
    defaults.setString("enhancement.modelCatalog.openai", "not json");
    defaults.setString("enhancement.modelCatalog.google", R"({"fetchedAt":5,"models":[{"id":"gemini-3-pro","name":"G","created":7}]})");
    Catalog catalog(defaults);
    EXPECT_EQ(catalog.liveModels().count(P::xai), 0u);
    EXPECT_EQ(catalog.models(P::xai).front().id, "grok-4.6");  // the seed list
    EXPECT_TRUE(defaults.string("enhancement.modelCatalog.xai"));
    EXPECT_EQ(catalog.models(P::google).front().name, "G");
    catalog.clear(P::google);
    EXPECT_FALSE(defaults.string("enhancement.modelCatalog.google"));
    EXPECT_EQ(catalog.models(P::google).front().id, "gemini-3.1-pro");
}

TEST(ModelCatalog, SafeVendorMessage) {
    EXPECT_EQ(Catalog::safeVendorMessage("bad  key\n sk-abc123 and xai-zz, AIzaQ"), "bad key [key] and [key] [key]");
    const std::string longText(250, 'w');
    const auto cut = Catalog::safeVendorMessage(longText);
    EXPECT_EQ(cut.size(), 200u);
    EXPECT_TRUE(cut.ends_with("..."));
}

TEST(ModelCatalog, RefreshAllKeyedProvidersUsesOnlyProvidersWithKeys) {
    FakeProvider provider;
    provider.replyJSON(200, R"({"data":[{"id":"grok-4.6"},{"id":"grok-4-fast"}]})");
    InMemorySecretStore secrets;
    const EnhancementKeyStore keys(secrets);
    keys.save("xai-key", "xai");
    InMemoryUserDefaults defaults;
    Catalog catalog(defaults, provider.session());
    catalog.refreshAllKeyedProviders(keys, "", "");
    EXPECT_EQ(provider.requestCount(), 1u);
    EXPECT_EQ(ids(catalog.models(P::xai)), (std::vector<std::string>{"grok-4.6", "grok-4-fast"}));
    EXPECT_EQ(catalog.autoModel(P::xai), "grok-4.6");
    EXPECT_EQ(catalog.automaticNoteModel(P::xai), "grok-4-fast");
}

TEST(CuratedMenu, SeedListsGiveTheWorkedMenu) {
    InMemoryUserDefaults defaults;
    defaults.setString("enhancement.model", " local-writer-large\n");
    Catalog catalog(defaults);
    for (const auto provider : {P::anthropic, P::openAI, P::xai, P::google})
        catalog.store(enhancement_provider::seedModels(provider), provider, Instant::fromSecondsSince1970(1));
    const auto menu = catalog.curatedMenu({P::custom, P::google, P::xai, P::openAI, P::anthropic, P::xai});
    std::vector<std::string> standard, thinking;
    for (const auto& entry : menu.standard) standard.push_back(entry.displayName + "|" + entry.modelID);
    for (const auto& entry : menu.thinking) thinking.push_back(entry.displayName + "|" + entry.modelID);
    EXPECT_EQ(standard, (std::vector<std::string>{"Sonnet 5|claude-sonnet-5", "GPT-5.6 Terra|gpt-5.6-terra",
                                                  "GPT-5.5|gpt-5.5", "Grok 4.6|grok-4.6",
                                                  "local-writer-large|local-writer-large"}));
    EXPECT_EQ(thinking, (std::vector<std::string>{"Fable 5|claude-fable-5", "Sonnet 5 Thinking|claude-sonnet-5",
                                                  "Opus 5|claude-opus-5", "GPT-5.6 Terra Thinking|gpt-5.6-terra",
                                                  "GPT-5.6 Sol|gpt-5.6-sol", "Grok 4.6 Thinking|grok-4.6",
                                                  "Gemini 3.1 Pro|gemini-3.1-pro"}));
    EXPECT_EQ(menu.standard[0].id(), "anthropic|claude-sonnet-5");
    EXPECT_EQ(menu.thinking[1].id(), "anthropic|claude-sonnet-5|thinking");
    EXPECT_EQ(catalog.autoModel(P::custom), "local-writer-large");
}

TEST(CuratedMenu, SnapshotAliasesAndUnfetchedProviders) {
    InMemoryUserDefaults defaults;
    Catalog catalog(defaults);
    catalog.store({{"claude-sonnet-5-20260101", "Sonnet 5 snap", P::anthropic, std::nullopt},
                   {"claude-sonnet-5", "Sonnet 5", P::anthropic, std::nullopt}},
                  P::anthropic, Instant::fromSecondsSince1970(1));
    const auto menu = catalog.curatedMenu({P::anthropic, P::openAI});
    ASSERT_EQ(menu.standard.size(), 1u);
    EXPECT_EQ(menu.standard[0].modelID, "claude-sonnet-5");
    ASSERT_EQ(menu.thinking.size(), 1u);
    EXPECT_EQ(menu.thinking[0].modelID, "claude-sonnet-5");
    EXPECT_EQ(catalog.named("gpt-5.4"), "GPT-5.4");
    EXPECT_EQ(catalog.named("claude-sonnet-5-20260101"), "Sonnet 5 snap");
    EXPECT_EQ(catalog.named("claude-fable-5"), "Fable 5");
    EXPECT_EQ(catalog.named("unknown-x"), "unknown-x");
    EXPECT_TRUE(catalog.models(P::custom).empty());
}

TEST(CuratedMenu, OpenAIPreviousGenerationIsTheHighestLowerVersion) {
    InMemoryUserDefaults defaults;
    Catalog catalog(defaults);
    const auto at = [](double s) { return std::optional(Instant::fromSecondsSince1970(s)); };
    catalog.store({{"gpt-5.2", "", P::openAI, at(1)},
                   {"gpt-5.10", "", P::openAI, at(5)},
                   {"gpt-5.9", "", P::openAI, at(4)},
                   {"gpt-5.4-mini", "", P::openAI, at(3)}},
                  P::openAI, Instant::fromSecondsSince1970(1));
    const auto menu = catalog.curatedMenu({P::openAI});
    ASSERT_EQ(menu.standard.size(), 2u);
    EXPECT_EQ(menu.standard[0].modelID, "gpt-5.10");
    EXPECT_EQ(menu.standard[1].modelID, "gpt-5.9");
    EXPECT_EQ(menu.thinking.at(0).displayName, "GPT-5.10 Thinking");
    EXPECT_EQ(catalog.automaticNoteModel(P::openAI), "gpt-5.4-mini");
    EXPECT_EQ(catalog.autoModel(P::openAI), "gpt-5.10");
}

} // namespace
} // namespace lumivane
