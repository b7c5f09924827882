#include "EnhancementFixture.h"

#include "core/AIProviders/EnhancementKeyStore.h"

namespace lumivane::testing {
namespace {

const std::string service = "org.lumivane.app.ai-enhancement";

std::string modelsPage(const std::vector<std::string>& ids) {
    nlohmann::json data = nlohmann::json::array();
    for (const auto& id : ids)
        data.push_back({{"id", id}, {"object", "model"}, {"created", 1'700'000'000}});
    return nlohmann::json{{"object", "list"}, {"data", data}}.dump();
}

class ProvidersTest : public EnhancementTest {
protected:
    void waitForModelLists() {
        ASSERT_TRUE(model->modelListRefresh);
        runUntil([&] { return model->modelListRefresh->hasEnded(); });
    }
};

TEST_F(ProvidersTest, ReadinessFollowsSettingsKeysAndModels) {
    struct Case {
        std::string name;
        std::optional<bool> onDeviceOnly;
        std::optional<bool> ownKeyAllowed;
        std::string mode;
        std::string provider;
        std::string chosenModel;
        std::string baseURL;
        bool keySaved;
        bool ready;
        bool askReady;
    };
    const std::vector<Case> cases{
        {"own key, chosen model", {}, {}, "apiKey", "openai", "gpt-test", "", true, true, true},
        {"automatic model from the seeds", {}, {}, "apiKey", "openai", "", "", true, true, true},
        {"organisation: on this computer only", true, {}, "apiKey", "openai", "gpt-test", "", true, false, true},
        {"organisation: no own-key AI", {}, false, "apiKey", "openai", "gpt-test", "", true, false, true},
        {"notes written on this computer", {}, {}, "onDevice", "openai", "gpt-test", "", true, false, true},
        {"no key", {}, {}, "apiKey", "openai", "gpt-test", "", false, false, false},
        {"custom without an endpoint", {}, {}, "apiKey", "custom", "local-model", "  ", true, false, true},
        {"custom without a model", {}, {}, "apiKey", "custom", "", "https://example.test/v1", true, false, true},
        {"custom set up", {}, {}, "apiKey", "custom", "local-model", "https://example.test/v1", true, true, true},
        {"unknown provider counts as Anthropic", {}, {}, "apiKey", "nonesuch", "claude-x", "", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        secrets = std::make_shared<InMemorySecretStore>();
        auto s = enhancementServices();
        s.managedOnDeviceOnly = c.onDeviceOnly;
        s.managedOwnKeyAIAllowed = c.ownKeyAllowed;
        const std::string account = c.provider == "nonesuch" ? "anthropic" : c.provider;
        if (c.keySaved)
            secrets->store(service, account, "k-" + account);
        auto made = makeModel({}, std::move(s));
        auto& preferences = *made->transcriptionPreferences;
        preferences.noteWritingModeRaw = c.mode;
        preferences.enhanceProviderRaw = c.provider;
        preferences.enhanceModel = c.chosenModel;
        preferences.enhanceCustomBaseURL = c.baseURL;
        EXPECT_EQ(made->enhancementReady(), c.ready);
        EXPECT_EQ(made->askProviderReady(), c.askReady);
        drain();
    }
}

TEST_F(ProvidersTest, ModelListsAreFetchedAgainOnlyOnceADayHasPassed) {
    makeReadyModel();
    provider.replyJSON(200, modelsPage({"gpt-5", "gpt-4.1"}));
    provider.replyJSON(200, modelsPage({"gpt-5.1"}));

    model->refreshEnhancementModelsIfStale();
    waitForModelLists();
    ASSERT_EQ(provider.requestCount(), 1u);
    EXPECT_EQ(provider.requests()[0].method, "GET");
    EXPECT_EQ(provider.requests()[0].header("Authorization"), "Bearer " + providerKey);
    EXPECT_EQ(catalog->liveModels()[EnhancementProvider::openAI].size(), 2u);

    clock.advance(std::chrono::hours(23));
    model->refreshEnhancementModelsIfStale();
    waitForModelLists();
    EXPECT_EQ(provider.requestCount(), 1u) << "a list younger than a day is kept";

    clock.advance(std::chrono::hours(1));
    model->refreshEnhancementModelsIfStale();
    waitForModelLists();
    EXPECT_EQ(provider.requestCount(), 2u);
    ASSERT_EQ(catalog->liveModels()[EnhancementProvider::openAI].size(), 1u);
    EXPECT_EQ(catalog->liveModels()[EnhancementProvider::openAI][0].id, "gpt-5.1");
}

TEST_F(ProvidersTest, OrganisationSettingsStopTheRefresh) {
    secrets->store(service, "openai", providerKey);
    auto s = enhancementServices();
    s.managedOnDeviceOnly = true;
    model = makeModel({}, std::move(s));
    model->refreshEnhancementModelsIfStale();
    drain();
    EXPECT_FALSE(model->modelListRefresh);
    EXPECT_EQ(provider.requestCount(), 0u);
}

TEST_F(ProvidersTest, ASavedKeyIsTrimmedAndItsProvidersModelsAreFetched) {
    makeReadyModel();
    provider.replyJSON(200, modelsPage({"gpt-5"}));

    EXPECT_TRUE(model->saveEnhancementKey("  sk-new-key-1\n", "openai"));

    EXPECT_EQ(secrets->load(service, "openai"), "sk-new-key-1");
    EXPECT_EQ(model->transcriptionPreferences->enhanceModel, "") << "the automatic model takes over";
    waitForModelLists();
    ASSERT_EQ(provider.requestCount(), 1u);
    EXPECT_EQ(provider.requests()[0].header("Authorization"), "Bearer sk-new-key-1");
    EXPECT_EQ(catalog->liveModels()[EnhancementProvider::openAI].size(), 1u);
}

TEST_F(ProvidersTest, SavingKeysKeepsWhatItShould) {
    makeReadyModel();
    model->transcriptionPreferences->hasChosenAutoEnhanceMode = true;

    // The custom endpoint keeps its chosen model; nothing is fetched without its address.
    model->transcriptionPreferences->enhanceModel = "local-model";
    EXPECT_FALSE(model->saveEnhancementKey("abc", "custom"));
    EXPECT_EQ(model->transcriptionPreferences->enhanceModel, "local-model");

    // An empty key is refused and changes nothing.
    EXPECT_THROW(model->saveEnhancementKey(" \n ", "openai"), EnhancementKeyStoreError);
    EXPECT_EQ(model->transcriptionPreferences->enhanceModel, "local-model");
    EXPECT_EQ(secrets->load(service, "openai"), providerKey);
    if (model->modelListRefresh)
        runUntil([&] { return model->modelListRefresh->hasEnded(); });
}

} // namespace
} // namespace lumivane::testing
