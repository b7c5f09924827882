#include "core/AIProviders/EnhancementProvider.h"

#include "core/AIProviders/AILocalization.h"
#include "platform/defaults/UserDefaults.h"

namespace lumivane {

namespace {

std::string withoutTrailingSlash(std::string text) {
    if (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

} // namespace

const ProviderHosts& ProviderHosts::standard() {
    static const ProviderHosts hosts;
    return hosts;
}

ProviderHosts ProviderHosts::fromSettings(const UserDefaults& defaults) {
    ProviderHosts hosts;
    const auto read = [&](EnhancementProvider provider, std::string& slot) {
        const auto value = defaults.string("enhancement.host." + std::string(enhancement_provider::rawValue(provider)));
        // Plain http is never allowed for a vendor: the key would travel in the clear.
        if (value && value->starts_with("https://") && value->size() > 8) slot = *value;
    };
    read(EnhancementProvider::anthropic, hosts.anthropic);
    read(EnhancementProvider::openAI, hosts.openAI);
    read(EnhancementProvider::xai, hosts.xai);
    read(EnhancementProvider::google, hosts.google);
    return hosts;
}

std::string ProviderHosts::host(EnhancementProvider provider) const {
    switch (provider) {
    case EnhancementProvider::anthropic: return withoutTrailingSlash(anthropic);
    case EnhancementProvider::openAI: return withoutTrailingSlash(openAI);
    case EnhancementProvider::xai: return withoutTrailingSlash(xai);
    case EnhancementProvider::google: return withoutTrailingSlash(google);
    case EnhancementProvider::custom: return {};
    }
    return {};
}

const std::array<EnhancementProvider, 5>& enhancement_provider::allCases() {
    static const std::array<EnhancementProvider, 5> cases{EnhancementProvider::anthropic, EnhancementProvider::openAI,
                                                          EnhancementProvider::xai, EnhancementProvider::google,
                                                          EnhancementProvider::custom};
    return cases;
}

std::string_view enhancement_provider::rawValue(EnhancementProvider provider) {
    switch (provider) {
    case EnhancementProvider::anthropic: return "anthropic";
    case EnhancementProvider::openAI: return "openai";
    case EnhancementProvider::xai: return "xai";
    case EnhancementProvider::google: return "google";
    case EnhancementProvider::custom: return "custom";
    }
    return "custom";
}

std::optional<EnhancementProvider> enhancement_provider::fromRaw(std::string_view raw) {
    for (const auto provider : allCases())
        if (rawValue(provider) == raw) return provider;
    return std::nullopt;
}

std::string enhancement_provider::displayName(EnhancementProvider provider) {
    switch (provider) {
    case EnhancementProvider::anthropic: return "Anthropic";
    case EnhancementProvider::openAI: return "OpenAI";
    case EnhancementProvider::xai: return "xAI";
    case EnhancementProvider::google: return "Google";
    case EnhancementProvider::custom: return aiText("Custom endpoint");
    }
    return {};
}

std::optional<std::string> enhancement_provider::chatCompletionsURL(EnhancementProvider provider,
                                                                     const ProviderHosts& hosts) {
    switch (provider) {
    case EnhancementProvider::openAI:
    case EnhancementProvider::xai: return hosts.host(provider) + "/v1/chat/completions";
    case EnhancementProvider::google: return hosts.host(provider) + "/v1beta/openai/chat/completions";
    case EnhancementProvider::anthropic:
    case EnhancementProvider::custom: return std::nullopt;
    }
    return std::nullopt;
}

const std::vector<EnhancementModel>& enhancement_provider::seedModels(EnhancementProvider provider) {
    using P = EnhancementProvider;
    static const std::vector<EnhancementModel> anthropic{
        {"claude-opus-5", "Opus 5", P::anthropic, std::nullopt},
        {"claude-sonnet-5", "Sonnet 5", P::anthropic, std::nullopt},
        {"claude-fable-5", "Fable 5", P::anthropic, std::nullopt},
        {"claude-haiku-4-5-20251001", "Haiku 4.5", P::anthropic, std::nullopt},
    };
    static const std::vector<EnhancementModel> openAI{
        {"gpt-5.6-terra", "GPT-5.6 Terra", P::openAI, std::nullopt},
        {"gpt-5.6-sol", "GPT-5.6 Sol", P::openAI, std::nullopt},
        {"gpt-5.6-luna", "GPT-5.6 Luna", P::openAI, std::nullopt},
        {"gpt-5.5", "GPT-5.5", P::openAI, std::nullopt},
        {"gpt-5.4", "GPT-5.4", P::openAI, std::nullopt},
        {"gpt-5.4-mini", "GPT-5.4 mini", P::openAI, std::nullopt},
    };
    static const std::vector<EnhancementModel> xai{
        {"grok-4.6", "Grok 4.6", P::xai, std::nullopt},
        {"grok-4", "Grok 4", P::xai, std::nullopt},
    };
    static const std::vector<EnhancementModel> google{
        {"gemini-3.1-pro", "Gemini 3.1 Pro", P::google, std::nullopt},
        {"gemini-3-pro", "Gemini 3 Pro", P::google, std::nullopt},
    };
    static const std::vector<EnhancementModel> custom;
    switch (provider) {
    case P::anthropic: return anthropic;
    case P::openAI: return openAI;
    case P::xai: return xai;
    case P::google: return google;
    case P::custom: return custom;
    }
    return custom;
}

const std::vector<EnhancementModel>& EnhancementModel::allKnown() {
    static const std::vector<EnhancementModel> all = [] {
        std::vector<EnhancementModel> models;
        for (const auto provider : enhancement_provider::allCases()) {
            const auto& seeds = enhancement_provider::seedModels(provider);
            models.insert(models.end(), seeds.begin(), seeds.end());
        }
        return models;
    }();
    return all;
}

} // namespace lumivane
