#include "app/Model/LumivaneAppModel.h"

#include "core/AIProviders/EnhancementKeyStore.h"
#include "core/base/Text.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/secrets/SystemSecretStore.h"

namespace lumivane {

void LumivaneAppModel::wireEnhancement() {
    cloudAI.session = services_.cloudSession.value_or(AIProviderSession{});
    // Streamed text and the writer's callbacks come back to the model's own main thread.
    cloudAI.session.main = std::shared_ptr<MainExecutor>(std::shared_ptr<void>(), services_.main);
    if (!services_.secrets)
        services_.secrets = std::make_shared<SystemSecretStore>();
    auto keys = std::make_shared<EnhancementKeyStore>(*services_.secrets);
    // The key store refers to the secret store, which these closures keep alive with it.
    cloudAI.loadKey = [keys, secrets = services_.secrets](std::string_view account) { return keys->load(account); };
    cloudAI.hasKey = [keys, secrets = services_.secrets](std::string_view account) { return keys->hasKey(account); };
    if (!services_.enhancementModels && services_.defaults)
        services_.enhancementModels = std::make_shared<EnhancementModelCatalog>(*services_.defaults, cloudAI.session);
    enhancementModels = services_.enhancementModels;
}

namespace {

bool ownKeyAIBlocked(const AppModelServices& services) {
    return services.managedOnDeviceOnly.value_or(false) || services.managedOwnKeyAIAllowed == false;
}

} // namespace

bool LumivaneAppModel::enhancementReady() const {
    if (services_.enhancementReady)
        return services_.enhancementReady();
    if (ownKeyAIBlocked(services_))
        return false;
    const auto& preferences = *transcriptionPreferences;
    if (preferences.noteWritingModeRaw != "apiKey")
        return false;
    const auto provider = preferences.enhanceProvider();
    if (!cloudAI.hasKey || !cloudAI.hasKey(enhancement_provider::rawValue(provider)))
        return false;
    if (!enhancementModels)
        return false;
    if (trimmedWhitespaceAndNewlines(preferences.resolvedManualEnhanceModel(*enhancementModels)).empty())
        return false;
    if (provider == EnhancementProvider::custom && trimmedWhitespaceAndNewlines(preferences.enhanceCustomBaseURL).empty())
        return false;
    return true;
}

bool LumivaneAppModel::askProviderReady() const {
    const auto provider = transcriptionPreferences->enhanceProvider();
    return cloudAI.hasKey && cloudAI.hasKey(enhancement_provider::rawValue(provider));
}

namespace {

// Runs blocking catalog work on a thread of its own and goes on, on the main thread, when it is done.
Task<> offMainOnce(MainExecutor& main, std::function<void()> work) {
    auto worker = std::make_unique<SerialExecutor>("model-lists");
    auto fetching = offMain(*worker, main, std::move(work));
    co_await fetching;
}

} // namespace

void LumivaneAppModel::refreshEnhancementModelsIfStale() {
    if (ownKeyAIBlocked(services_) || !enhancementModels)
        return;
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    MainExecutor* main = services_.main;
    modelListRefresh = ModelTask::start(*main, [weak, main](std::shared_ptr<ModelTask>) -> Task<> {
        const auto model = weak.lock();
        if (!model)
            co_return;
        const auto catalog = model->enhancementModels;
        const auto secrets = model->services_.secrets;
        const std::string baseURL = model->transcriptionPreferences->enhanceCustomBaseURL;
        const std::string workspace = model->transcriptionPreferences->enhanceWorkspaceID;
        // Each keyed provider is looked at in parallel; the catalog skips fresh lists and running fetches.
        auto refreshing = offMainOnce(*main, [catalog, secrets, baseURL, workspace] {
            catalog->refreshAllKeyedProviders(EnhancementKeyStore(*secrets), baseURL, workspace);
        });
        co_await refreshing;
    });
}

bool LumivaneAppModel::saveEnhancementKey(const std::string& key, const std::string& account) {
    EnhancementKeyStore(*services_.secrets).save(key, account);
    auto& preferences = *transcriptionPreferences;
    const bool offerAutomaticChoice = !preferences.hasChosenAutoEnhanceMode;
    if (const auto provider = enhancement_provider::fromRaw(account)) {
        if (*provider != EnhancementProvider::custom)
            preferences.setEnhanceModel("");
        const std::string trimmedKey = trimmedWhitespaceAndNewlines(key);
        const std::string baseURL = preferences.enhanceCustomBaseURL;
        const std::string workspace = preferences.enhanceWorkspaceID;
        const auto catalog = enhancementModels;
        const auto secrets = services_.secrets;
        MainExecutor* main = services_.main;
        modelListRefresh = ModelTask::start(
            *main, [catalog, secrets, main, provider = *provider, account, trimmedKey, baseURL,
                    workspace](std::shared_ptr<ModelTask>) -> Task<> {
                // The user may have changed the key meanwhile: only the key just saved is used.
                if (!catalog || EnhancementKeyStore(*secrets).load(account) != trimmedKey)
                    co_return;
                auto fetching = offMainOnce(*main, [catalog, provider, trimmedKey, baseURL, workspace] {
                    catalog->refresh(provider, trimmedKey, baseURL, workspace);
                });
                co_await fetching;
            });
    }
    objectWillChange().announce();
    return offerAutomaticChoice;
}

} // namespace lumivane
