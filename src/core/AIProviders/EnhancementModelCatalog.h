#pragma once

#include "core/AIProviders/AIProviderSession.h"
#include "core/AIProviders/DecimalAmount.h"
#include "core/AIProviders/EnhancementKeyStore.h"
#include "core/AIProviders/EnhancementProvider.h"
#include "core/NetworkLog/HttpClient.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumivane {

class UserDefaults;

// One entry of the curated model menu.
struct CuratedEntry {
    EnhancementProvider provider = EnhancementProvider::anthropic;
    std::string modelID;
    std::string displayName;
    bool thinking = false;

    std::string id() const;
    bool operator==(const CuratedEntry&) const = default;
};

struct CuratedMenu {
    std::vector<CuratedEntry> standard;
    std::vector<CuratedEntry> thinking;
    bool operator==(const CuratedMenu&) const = default;
};

// Per provider, the models its own models-list endpoint reports: fetched page by page with the user's
// key, filtered, cached in the settings ("enhancement.modelCatalog.<raw value>") and refreshed when
// older than a day. Its state is guarded by one lock; observers are told of every change.
class EnhancementModelCatalog {
public:
    struct TokenPrice {
        DecimalAmount inputUSDPerMillion;
        DecimalAmount outputUSDPerMillion;
        bool operator==(const TokenPrice&) const = default;
    };
    static constexpr int enhancementOutputTokenAllowance = 2000;
    static constexpr double staleAfterSeconds = 86'400;
    static constexpr int pageLimit = 10;
    static constexpr double modelsRequestTimeout = 30;

    // ---- Names, tiers and prices (pure) ----
    static int tier(const std::string& modelID, EnhancementProvider provider);
    static std::string withoutSnapshot(const std::string& modelID);
    static std::string friendlyName(const std::string& modelID, EnhancementProvider provider,
                                    const std::optional<std::string>& apiDisplayName);
    static std::optional<std::string> openAIVersion(const std::string& modelID);
    enum class FamilyHint { standard, thinking };
    static std::optional<FamilyHint> openAIFamilyHint(const std::string& modelID);
    // Newest `created` first; models without a date after the dated ones; ties keep their order.
    static std::vector<EnhancementModel> sorted(std::vector<EnhancementModel> models);
    static const std::map<std::string, TokenPrice>& enhancementUSDPricesPerMillionTokens();
    static std::optional<DecimalAmount> estimatedEnhancementCost(EnhancementProvider provider,
                                                                 const std::string& modelID, long long promptCharacters,
                                                                 bool thinking);
    static std::string enhancementCostLabel(const DecimalAmount& cost);
    static std::optional<std::string> enhancementCostLabel(EnhancementProvider provider, const std::string& modelID,
                                                           std::optional<long long> promptCharacters, bool thinking);

    // ---- Fetching, paging and cache ----
    EnhancementModelCatalog(UserDefaults& defaults, AIProviderSession session = {});

    static HttpRequest buildModelsRequest(EnhancementProvider provider, const std::string& apiKey,
                                          const std::optional<std::string>& customBaseURL,
                                          const std::optional<std::string>& workspaceID,
                                          const std::optional<std::string>& cursor,
                                          const ProviderHosts& hosts = ProviderHosts::standard());
    static std::vector<EnhancementModel> parseModels(EnhancementProvider provider, const std::string& data);
    static std::optional<std::string> nextCursor(EnhancementProvider provider, const std::string& data);
    static std::string safeVendorMessage(const std::string& message);
    static std::string cacheKey(EnhancementProvider provider);

    void refreshAllKeyedProviders(const EnhancementKeyStore& keys, const std::string& customBaseURL,
                                  const std::string& workspaceID);
    void refreshIfStale(EnhancementProvider provider, const std::string& apiKey,
                        const std::optional<std::string>& customBaseURL, const std::optional<std::string>& workspaceID);
    // Fetches every page now; failures end up in lastError. Never throws.
    void refresh(EnhancementProvider provider, const std::string& apiKey,
                 const std::optional<std::string>& customBaseURL, const std::optional<std::string>& workspaceID);
    void clear(EnhancementProvider provider);
    void store(std::vector<EnhancementModel> models, EnhancementProvider provider, Instant fetchedAt);

    std::map<EnhancementProvider, std::vector<EnhancementModel>> liveModels() const;
    std::map<EnhancementProvider, Instant> fetchedAt() const;
    std::map<EnhancementProvider, std::string> lastError() const;
    std::set<EnhancementProvider> isRefreshing() const;

    // Called after every change of the published state, on the thread that made it.
    void setOnChange(std::function<void()> onChange);

    // ---- Menu and automatic models ----
    std::vector<EnhancementModel> models(EnhancementProvider provider) const;
    std::string autoModel(EnhancementProvider provider) const;
    std::string automaticNoteModel(EnhancementProvider provider) const;
    CuratedMenu curatedMenu(const std::vector<EnhancementProvider>& readyProviders) const;
    // The display name of a model id: the offered lists first, then every seed model, else the id.
    std::string named(const std::string& modelID) const;

    // The clock of fetch times and staleness (tests move it).
    void setNow(std::function<Instant()> now);

private:
    void changed();
    std::string customModelSetting() const;

    UserDefaults& defaults_;
    AIProviderSession session_;
    mutable std::mutex mutex_;
    std::map<EnhancementProvider, std::vector<EnhancementModel>> liveModels_;
    std::map<EnhancementProvider, Instant> fetchedAt_;
    std::map<EnhancementProvider, std::string> lastError_;
    std::set<EnhancementProvider> isRefreshing_;
    std::map<EnhancementProvider, Uuid> refreshIDs_;
    std::function<void()> onChange_;
    std::function<Instant()> now_;
};

} // namespace lumivane
