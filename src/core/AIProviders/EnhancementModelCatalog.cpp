#include "core/AIProviders/EnhancementModelCatalog.h"

#include "core/AIProviders/AIEnhancementService.h"
#include "core/AIProviders/AILocalization.h"
#include "core/AIProviders/ProviderURL.h"
#include "core/Localization/LocalizedFormat.h"
#include "core/NetworkLog/RecordedNetwork.h"
#include "core/base/InternetDate.h"
#include "core/base/Text.h"
#include "core/concurrency/Cancellation.h"
#include "core/text/IcuRegex.h"
#include "core/text/UnicodeText.h"
#include "platform/defaults/UserDefaults.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <set>

namespace lumivane {

namespace {

using Catalog = EnhancementModelCatalog;

const nlohmann::json& requireMember(const nlohmann::json& object, const char* name) {
    if (!object.is_object() || !object.contains(name)) throw AIEnhancementError::unreadableResponse();
    return object.at(name);
}

std::optional<std::string> optionalString(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) throw AIEnhancementError::unreadableResponse();
    return found->get<std::string>();
}

nlohmann::json parsePage(const std::string& data) {
    auto value = nlohmann::json::parse(data, nullptr, false);
    if (value.is_discarded() || !value.is_object()) throw AIEnhancementError::unreadableResponse();
    return value;
}

const char* openAIDropped[] = {"embedding", "embed-", "tts",        "whisper", "transcribe", "dall-e",
                               "image",     "audio",  "realtime",   "moderation", "sora",    "babbage",
                               "davinci",   "-instruct", "search", "computer-use"};

bool isChatCompletionsList(EnhancementProvider provider) {
    return provider == EnhancementProvider::openAI || provider == EnhancementProvider::xai ||
           provider == EnhancementProvider::custom;
}

std::optional<std::string> seedName(EnhancementProvider provider, const std::string& id) {
    for (const auto& model : enhancement_provider::seedModels(provider))
        if (model.id == id) return model.name;
    return std::nullopt;
}

bool contains(const std::string& text, const std::string& part) {
    return !part.empty() && text.find(part) != std::string::npos;
}

std::vector<int> versionNumbers(const std::string& version) {
    std::vector<int> numbers;
    std::size_t start = 0;
    while (start <= version.size()) {
        auto end = version.find('.', start);
        if (end == std::string::npos) end = version.size();
        numbers.push_back(std::atoi(version.substr(start, end - start).c_str()));
        start = end + 1;
    }
    return numbers;
}

bool versionLess(const std::string& a, const std::string& b) {
    return versionNumbers(a) < versionNumbers(b);
}

} // namespace

Catalog::EnhancementModelCatalog(UserDefaults& defaults, AIProviderSession session)
    : defaults_(defaults), session_(std::move(session)), now_([] {
          return Instant::fromSecondsSince1970(
              std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
      }) {
    for (const auto provider : enhancement_provider::allCases()) {
        const auto stored = defaults_.string(cacheKey(provider));
        if (!stored) continue;
        const auto record = nlohmann::json::parse(*stored, nullptr, false);
        if (record.is_discarded() || !record.is_object()) continue;
        const auto fetched = record.find("fetchedAt");
        const auto models = record.find("models");
        if (fetched == record.end() || !fetched->is_number() || models == record.end() || !models->is_array())
            continue;
        const double fetchedSeconds = fetched->get<double>();
        if (!std::isfinite(fetchedSeconds)) continue;
        std::vector<EnhancementModel> list;
        bool usable = true;
        for (const auto& entry : *models) {
            if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string() || !entry.contains("name") ||
                !entry["name"].is_string()) {
                usable = false;
                break;
            }
            EnhancementModel model{entry["id"].get<std::string>(), entry["name"].get<std::string>(), provider, std::nullopt};
            if (trimmedWhitespaceAndNewlines(model.id).empty() || trimmedWhitespaceAndNewlines(model.name).empty()) {
                usable = false;
                break;
            }
            if (const auto created = entry.find("created"); created != entry.end() && !created->is_null()) {
                if (!created->is_number() || !std::isfinite(created->get<double>())) {
                    usable = false;
                    break;
                }
                model.created = Instant::fromSecondsSince1970(created->get<double>());
            }
            list.push_back(std::move(model));
        }
        if (!usable) continue;
        liveModels_[provider] = sorted(std::move(list));
        fetchedAt_[provider] = Instant::fromSecondsSince1970(fetchedSeconds);
    }
}

std::string Catalog::cacheKey(EnhancementProvider provider) {
    return "enhancement.modelCatalog." + std::string(enhancement_provider::rawValue(provider));
}

void Catalog::setNow(std::function<Instant()> now) {
    std::lock_guard guard(mutex_);
    now_ = std::move(now);
}

void Catalog::setOnChange(std::function<void()> onChange) {
    std::lock_guard guard(mutex_);
    onChange_ = std::move(onChange);
}

void Catalog::changed() {
    std::function<void()> observer;
    {
        std::lock_guard guard(mutex_);
        observer = onChange_;
    }
    if (observer) observer();
}

std::map<EnhancementProvider, std::vector<EnhancementModel>> Catalog::liveModels() const {
    std::lock_guard guard(mutex_);
    return liveModels_;
}
std::map<EnhancementProvider, Instant> Catalog::fetchedAt() const {
    std::lock_guard guard(mutex_);
    return fetchedAt_;
}
std::map<EnhancementProvider, std::string> Catalog::lastError() const {
    std::lock_guard guard(mutex_);
    return lastError_;
}
std::set<EnhancementProvider> Catalog::isRefreshing() const {
    std::lock_guard guard(mutex_);
    return isRefreshing_;
}

HttpRequest Catalog::buildModelsRequest(EnhancementProvider provider, const std::string& apiKey,
                                        const std::optional<std::string>& customBaseURL,
                                        const std::optional<std::string>& workspaceID,
                                        const std::optional<std::string>& cursor, const ProviderHosts& hosts) {
    HttpRequest request;
    request.method = "GET";
    request.idleTimeoutSeconds = modelsRequestTimeout;
    request.followsRedirects = false;
    std::string url;
    if (provider == EnhancementProvider::custom) {
        std::string base = trimmedWhitespaceAndNewlines(customBaseURL.value_or(""));
        if (base.empty()) throw AIEnhancementError::missingCustomEndpoint();
        while (!base.empty() && base.back() == '/') base.pop_back();
        url = base + "/v1/models";
        request.allowsPlainHttpToLoopback = true;
    } else if (provider == EnhancementProvider::google) {
        url = hosts.host(provider) + "/v1beta/models";
    } else {
        url = hosts.host(provider) + "/v1/models";
    }
    const auto parsed = ProviderURL::parse(url);
    if (!parsed || !parsed->passesSchemeCheck(provider == EnhancementProvider::custom) || parsed->host.empty() ||
        parsed->hasUser || parsed->hasPassword || parsed->hasQuery || parsed->hasFragment)
        throw AIEnhancementError::invalidEndpoint();

    switch (provider) {
    case EnhancementProvider::anthropic: {
        url += "?limit=1000";
        if (cursor) url += "&after_id=" + percentEncodedQueryValue(*cursor);
        request.headers = {{"x-api-key", apiKey}, {"anthropic-version", "2023-06-01"}};
        const std::string workspace = trimmedWhitespaceAndNewlines(workspaceID.value_or(""));
        if (!workspace.empty()) request.headers.emplace_back("anthropic-workspace-id", workspace);
        break;
    }
    case EnhancementProvider::google:
        url += "?pageSize=1000&key=" + percentEncodedQueryValue(apiKey);
        if (cursor) url += "&pageToken=" + percentEncodedQueryValue(*cursor);
        break;
    case EnhancementProvider::openAI:
    case EnhancementProvider::xai:
    case EnhancementProvider::custom: request.headers = {{"Authorization", "Bearer " + apiKey}}; break;
    }
    request.headers.emplace_back("Cache-Control", "no-store");
    request.url = url;
    return request;
}

std::vector<EnhancementModel> Catalog::parseModels(EnhancementProvider provider, const std::string& data) {
    const auto page = parsePage(data);
    std::vector<EnhancementModel> models;
    if (isChatCompletionsList(provider)) {
        const auto& entries = requireMember(page, "data");
        if (!entries.is_array()) throw AIEnhancementError::unreadableResponse();
        for (const auto& entry : entries) {
            const auto& idValue = requireMember(entry, "id");
            if (!idValue.is_string()) throw AIEnhancementError::unreadableResponse();
            const std::string id = idValue.get<std::string>();
            std::optional<Instant> created;
            if (const auto found = entry.find("created"); found != entry.end() && !found->is_null()) {
                if (!found->is_number()) throw AIEnhancementError::unreadableResponse();
                created = Instant::fromSecondsSince1970(found->get<double>());
            }
            const std::string lower = lowercased(id);
            bool dropped = false;
            for (const char* word : openAIDropped)
                if (lower.find(word) != std::string::npos) dropped = true;
            if (dropped) continue;
            models.push_back({id, seedName(provider, id).value_or(id), provider, created});
        }
    } else if (provider == EnhancementProvider::google) {
        const auto& entries = requireMember(page, "models");
        if (!entries.is_array()) throw AIEnhancementError::unreadableResponse();
        for (const auto& entry : entries) {
            const auto& nameValue = requireMember(entry, "name");
            if (!nameValue.is_string()) throw AIEnhancementError::unreadableResponse();
            const auto display = optionalString(entry, "displayName");
            bool generates = false;
            if (const auto methods = entry.find("supportedGenerationMethods");
                methods != entry.end() && !methods->is_null()) {
                if (!methods->is_array()) throw AIEnhancementError::unreadableResponse();
                for (const auto& method : *methods) {
                    if (!method.is_string()) throw AIEnhancementError::unreadableResponse();
                    if (method.get<std::string>() == "generateContent") generates = true;
                }
            }
            if (!generates) continue;
            std::string id = nameValue.get<std::string>();
            if (id.starts_with("models/")) id.erase(0, 7);
            models.push_back({id, display ? *display : friendlyName(id, provider, std::nullopt), provider, std::nullopt});
        }
    } else {
        const auto& entries = requireMember(page, "data");
        if (!entries.is_array()) throw AIEnhancementError::unreadableResponse();
        for (const auto& entry : entries) {
            const auto& idValue = requireMember(entry, "id");
            if (!idValue.is_string()) throw AIEnhancementError::unreadableResponse();
            const std::string id = idValue.get<std::string>();
            const auto display = optionalString(entry, "display_name");
            std::optional<Instant> created;
            if (const auto createdAt = optionalString(entry, "created_at")) {
                created = parseInternetDate(*createdAt, false);
                if (!created) created = parseInternetDate(*createdAt, true);
                if (!created) throw AIEnhancementError::unreadableResponse();
            }
            models.push_back({id, display ? *display : friendlyName(id, provider, std::nullopt), provider, created});
        }
    }
    for (const auto& model : models)
        if (trimmedWhitespaceAndNewlines(model.id).empty() || trimmedWhitespaceAndNewlines(model.name).empty())
            throw AIEnhancementError::unreadableResponse();
    return sorted(std::move(models));
}

std::optional<std::string> Catalog::nextCursor(EnhancementProvider provider, const std::string& data) {
    const auto page = parsePage(data);
    if (provider == EnhancementProvider::anthropic) {
        const auto more = page.find("has_more");
        if (more == page.end() || more->is_null()) return std::nullopt;
        if (!more->is_boolean()) throw AIEnhancementError::unreadableResponse();
        if (!more->get<bool>()) return std::nullopt;
        const auto last = optionalString(page, "last_id");
        if (!last || last->empty()) throw AIEnhancementError::unreadableResponse();
        return last;
    }
    if (provider == EnhancementProvider::google) return optionalString(page, "nextPageToken");
    return std::nullopt;
}

std::string Catalog::safeVendorMessage(const std::string& message) {
    // The public prefixes of OpenAI ("sk-"), Google ("AIza") and xAI ("xai-") keys.
    static const text::IcuRegex keyLike("(?:sk-|AIza|xai-)\\S*");
    const auto pieces = text::splitOnWhitespace(keyLike.replaceAll(message, "[key]"));
    const std::string joinedText = text::joined(pieces, " ");
    if (graphemeCount(joinedText) <= 200) return joinedText;
    return text::prefixGraphemes(joinedText, 197) + "...";
}

void Catalog::store(std::vector<EnhancementModel> models, EnhancementProvider provider, Instant fetchedAt) {
    std::vector<EnhancementModel> unique;
    std::set<std::string> seen;
    for (auto& model : models)
        if (seen.insert(model.id).second) unique.push_back(std::move(model));
    unique = sorted(std::move(unique));
    nlohmann::json record{{"fetchedAt", fetchedAt.secondsSince1970()}, {"models", nlohmann::json::array()}};
    for (const auto& model : unique) {
        nlohmann::json entry{{"id", model.id}, {"name", model.name}};
        if (model.created) entry["created"] = model.created->secondsSince1970();
        record["models"].push_back(std::move(entry));
    }
    // Kept as JSON text, so that a record this build cannot read is left in place untouched.
    defaults_.setString(cacheKey(provider), record.dump());
    {
        std::lock_guard guard(mutex_);
        liveModels_[provider] = std::move(unique);
        fetchedAt_[provider] = fetchedAt;
    }
    changed();
}

void Catalog::refresh(EnhancementProvider provider, const std::string& apiKey,
                      const std::optional<std::string>& customBaseURL, const std::optional<std::string>& workspaceID) {
    const Uuid mine = Uuid::random();
    {
        std::lock_guard guard(mutex_);
        refreshIDs_[provider] = mine;
        isRefreshing_.insert(provider);
    }
    changed();
    const auto owns = [&] {
        std::lock_guard guard(mutex_);
        const auto found = refreshIDs_.find(provider);
        return found != refreshIDs_.end() && found->second == mine;
    };
    const auto setError = [&](const std::string& text) {
        {
            std::lock_guard guard(mutex_);
            const auto found = refreshIDs_.find(provider);
            if (found == refreshIDs_.end() || found->second != mine) return;
            lastError_[provider] = text;
        }
        changed();
    };
    const auto finish = [&] {
        {
            std::lock_guard guard(mutex_);
            const auto found = refreshIDs_.find(provider);
            if (found == refreshIDs_.end() || found->second != mine) return;
            refreshIDs_.erase(found);
            isRefreshing_.erase(provider);
        }
        changed();
    };

    const std::string key = trimmedWhitespaceAndNewlines(apiKey);
    if (key.empty()) {
        setError(aiText("Save a key to load every model."));
        finish();
        return;
    }
    try {
        std::vector<EnhancementModel> gathered;
        std::optional<std::string> cursor;
        for (int page = 0;; ++page) {
            throwIfCancelled(session_.stop);
            const auto request = buildModelsRequest(provider, key, customBaseURL, workspaceID, cursor, session_.hosts);
            RecordedRequestInfo info;
            info.feature = NetworkFeature::aiKey;
            info.purpose = NetworkPurpose::models;
            info.provider = enhancement_provider::displayName(provider);
            const auto response = RecordedNetwork::data(request, info, *session_.client, *session_.recorder, session_.stop);
            if (!owns()) {
                finish();
                return;
            }
            if (response.head.status < 200 || response.head.status > 299)
                throw AIEnhancementError::httpFailure(response.head.status,
                                                      AIEnhancementService::errorMessage(response.body));
            auto models = parseModels(provider, response.body);
            gathered.insert(gathered.end(), models.begin(), models.end());
            const auto next = nextCursor(provider, response.body);
            if (!next || next->empty()) break;
            // The key would otherwise travel in the next address.
            if (next->find(key) != std::string::npos) throw AIEnhancementError::unreadableResponse();
            if (page == pageLimit - 1) break;
            cursor = next;
        }
        throwIfCancelled(session_.stop);
        if (!owns()) {
            finish();
            return;
        }
        for (const auto& model : gathered)
            if (contains(model.id, key) || contains(model.name, key)) throw AIEnhancementError::unreadableResponse();
        std::function<Instant()> now;
        {
            std::lock_guard guard(mutex_);
            now = now_;
        }
        store(std::move(gathered), provider, now());
        {
            std::lock_guard guard(mutex_);
            if (refreshIDs_.count(provider) && refreshIDs_[provider] == mine) lastError_.erase(provider);
        }
        changed();
    } catch (const CancellationError&) {
    } catch (const AIEnhancementError& error) {
        if (error.which() == AIEnhancementError::Case::httpFailure) {
            const std::string cleaned = safeVendorMessage(text::replacingAll(error.detail(), key, "[key]"));
            const long long status = error.status();
            setError(cleaned.empty()
                         ? fillPlaces(aiText("Could not load models (HTTP %lld). Check your key and try again."), {status})
                         : fillPlaces(aiText("Could not load models (HTTP %lld): %@"), {status, cleaned}));
        } else if (error.which() == AIEnhancementError::Case::missingCustomEndpoint ||
                   error.which() == AIEnhancementError::Case::invalidEndpoint) {
            setError(aiText("Enter a valid HTTPS endpoint, or HTTP on localhost, then refresh models."));
        } else {
            setError(aiText("Could not load models. Your previous list is still available. Try again."));
        }
    } catch (...) {
        setError(aiText("Could not load models. Your previous list is still available. Try again."));
    }
    finish();
}

void Catalog::refreshIfStale(EnhancementProvider provider, const std::string& apiKey,
                             const std::optional<std::string>& customBaseURL,
                             const std::optional<std::string>& workspaceID) {
    {
        std::lock_guard guard(mutex_);
        if (isRefreshing_.count(provider)) return;
        const auto models = liveModels_.find(provider);
        const auto fetched = fetchedAt_.find(provider);
        if (models != liveModels_.end() && !models->second.empty() && fetched != fetchedAt_.end() &&
            now_().secondsSince1970() - fetched->second.secondsSince1970() < staleAfterSeconds)
            return;
    }
    refresh(provider, apiKey, customBaseURL, workspaceID);
}

void Catalog::refreshAllKeyedProviders(const EnhancementKeyStore& keys, const std::string& customBaseURL,
                                       const std::string& workspaceID) {
    std::vector<std::future<void>> children;
    for (const auto provider : enhancement_provider::allCases()) {
        const auto raw = std::string(enhancement_provider::rawValue(provider));
        if (!keys.load(raw)) continue;
        children.push_back(std::async(std::launch::async, [this, &keys, provider, raw, customBaseURL, workspaceID] {
            const auto key = keys.load(raw);
            if (!key) {
                {
                    std::lock_guard guard(mutex_);
                    lastError_[provider] = aiText("Could not load models. Check your saved key in Settings.");
                }
                changed();
                return;
            }
            refreshIfStale(provider, *key,
                           provider == EnhancementProvider::custom ? std::optional(customBaseURL) : std::nullopt,
                           provider == EnhancementProvider::anthropic ? std::optional(workspaceID) : std::nullopt);
        }));
    }
    for (auto& child : children) child.get();
}

void Catalog::clear(EnhancementProvider provider) {
    {
        std::lock_guard guard(mutex_);
        refreshIDs_.erase(provider);
        isRefreshing_.erase(provider);
        liveModels_.erase(provider);
        fetchedAt_.erase(provider);
        lastError_.erase(provider);
    }
    defaults_.remove(cacheKey(provider));
    changed();
}

// ---- Menu and automatic models ----

std::vector<EnhancementModel> Catalog::models(EnhancementProvider provider) const {
    std::lock_guard guard(mutex_);
    const auto found = liveModels_.find(provider);
    if (found != liveModels_.end() && !found->second.empty()) return found->second;
    return enhancement_provider::seedModels(provider);
}

std::string Catalog::customModelSetting() const {
    return trimmedWhitespaceAndNewlines(defaults_.string("enhancement.model").value_or(""));
}

std::string Catalog::autoModel(EnhancementProvider provider) const {
    if (provider == EnhancementProvider::custom) return customModelSetting();
    const auto list = models(provider);
    if (list.empty()) {
        const auto& seeds = enhancement_provider::seedModels(provider);
        return seeds.empty() ? "" : seeds.front().id;
    }
    const EnhancementModel* held = &list.front();
    for (const auto& model : list)
        if (tier(model.id, provider) > tier(held->id, provider)) held = &model;
    return held->id;
}

std::string Catalog::automaticNoteModel(EnhancementProvider provider) const {
    if (provider == EnhancementProvider::custom) return autoModel(provider);
    for (const auto& model : models(provider))
        if (tier(model.id, provider) == 2) return model.id;
    return autoModel(provider);
}

CuratedMenu Catalog::curatedMenu(const std::vector<EnhancementProvider>& readyProviders) const {
    const std::set<EnhancementProvider> ready(readyProviders.begin(), readyProviders.end());
    const auto live = liveModels();
    CuratedMenu menu;
    const auto entry = [](EnhancementProvider provider, const EnhancementModel& model, bool thinking) {
        return CuratedEntry{provider, model.id, friendlyName(model.id, provider, model.name), thinking};
    };
    const auto twin = [&](EnhancementProvider provider, const EnhancementModel& model) {
        auto made = entry(provider, model, true);
        made.displayName += aiText(" Thinking");
        return made;
    };
    for (const auto provider : enhancement_provider::allCases()) {
        if (!ready.count(provider)) continue;
        if (provider == EnhancementProvider::custom) {
            const auto model = customModelSetting();
            if (!model.empty()) menu.standard.push_back({provider, model, model, false});
            continue;
        }
        const auto found = live.find(provider);
        if (found == live.end()) continue;
        const auto ordered = sorted(found->second);
        std::set<std::string> ids;
        for (const auto& model : ordered) ids.insert(model.id);
        std::vector<EnhancementModel> candidates;
        std::set<std::string> taken;
        for (const auto& model : ordered) {
            const auto alias = withoutSnapshot(model.id);
            if (alias != model.id && ids.count(alias)) continue;
            if (!taken.insert(model.id).second) continue;
            candidates.push_back(model);
        }
        const auto firstContaining = [&](const char* word) -> const EnhancementModel* {
            for (const auto& model : candidates)
                if (lowercased(model.id).find(word) != std::string::npos) return &model;
            return nullptr;
        };
        switch (provider) {
        case EnhancementProvider::anthropic: {
            const auto* sonnet = firstContaining("sonnet");
            if (sonnet) menu.standard.push_back(entry(provider, *sonnet, false));
            if (const auto* fable = firstContaining("fable")) menu.thinking.push_back(entry(provider, *fable, true));
            if (sonnet) menu.thinking.push_back(twin(provider, *sonnet));
            if (const auto* opus = firstContaining("opus")) menu.thinking.push_back(entry(provider, *opus, true));
            break;
        }
        case EnhancementProvider::openAI: {
            std::vector<const EnhancementModel*> flagships;
            for (const auto& model : candidates)
                if (tier(model.id, provider) == 3 && openAIFamilyHint(model.id) != FamilyHint::thinking)
                    flagships.push_back(&model);
            if (!flagships.empty()) {
                const auto* flagship = flagships.front();
                menu.standard.push_back(entry(provider, *flagship, false));
                if (const auto version = openAIVersion(flagship->id)) {
                    std::optional<std::string> best;
                    for (const auto* model : flagships) {
                        const auto other = openAIVersion(model->id);
                        if (other && versionLess(*other, *version) && (!best || versionLess(*best, *other))) best = other;
                    }
                    if (best)
                        for (const auto* model : flagships)
                            if (openAIVersion(model->id) == best) {
                                menu.standard.push_back(entry(provider, *model, false));
                                break;
                            }
                }
                menu.thinking.push_back(twin(provider, *flagship));
            }
            for (const auto& model : candidates)
                if (openAIFamilyHint(model.id) == FamilyHint::thinking) menu.thinking.push_back(entry(provider, model, true));
            break;
        }
        case EnhancementProvider::xai:
            for (const auto& model : candidates)
                if (tier(model.id, provider) == 3) {
                    menu.standard.push_back(entry(provider, model, false));
                    menu.thinking.push_back(twin(provider, model));
                    break;
                }
            break;
        case EnhancementProvider::google:
            if (const auto* flash = firstContaining("flash")) menu.standard.push_back(entry(provider, *flash, false));
            if (const auto* pro = firstContaining("pro")) menu.thinking.push_back(entry(provider, *pro, true));
            break;
        case EnhancementProvider::custom: break;
        }
    }
    if (menu.standard.size() > 5) menu.standard.resize(5);
    if (menu.thinking.size() > 7) menu.thinking.resize(7);
    return menu;
}

std::string Catalog::named(const std::string& modelID) const {
    for (const auto provider : enhancement_provider::allCases())
        for (const auto& model : models(provider))
            if (model.id == modelID) return model.name;
    for (const auto& model : EnhancementModel::allKnown())
        if (model.id == modelID) return model.name;
    return modelID;
}

} // namespace lumivane
