#pragma once

#include "core/base/Instant.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

class UserDefaults;

// A cloud AI provider the user may bring a key for. The raw value is its persistent name: it keys the
// provider's secret, its model cache and remembered choices.
enum class EnhancementProvider { anthropic, openAI, xai, google, custom };

struct EnhancementModel;

// The API hosts of the four vendors. The documented HTTPS hosts are the defaults; a settings file may
// point a vendor elsewhere (tests point them at a loopback server), but only at an https address.
struct ProviderHosts {
    std::string anthropic = "https://api.anthropic.com";
    std::string openAI = "https://api.openai.com";
    std::string xai = "https://api.x.ai";
    std::string google = "https://generativelanguage.googleapis.com";

    static const ProviderHosts& standard();
    // The defaults, with any https override stored under "enhancement.host.<raw value>".
    static ProviderHosts fromSettings(const UserDefaults& defaults);

    // The host of a vendor, without a trailing "/"; empty for the custom endpoint.
    std::string host(EnhancementProvider provider) const;
    bool operator==(const ProviderHosts&) const = default;
};

namespace enhancement_provider {
const std::array<EnhancementProvider, 5>& allCases();
std::string_view rawValue(EnhancementProvider provider);
std::optional<EnhancementProvider> fromRaw(std::string_view raw);
// The four vendor names are never translated; "Custom endpoint" is.
std::string displayName(EnhancementProvider provider);
// The chat-completions endpoint of OpenAI, xAI and Google; none for Anthropic and the custom endpoint.
std::optional<std::string> chatCompletionsURL(EnhancementProvider provider,
                                              const ProviderHosts& hosts = ProviderHosts::standard());
// The built-in model list, used while the catalog has fetched nothing.
const std::vector<EnhancementModel>& seedModels(EnhancementProvider provider);
} // namespace enhancement_provider

struct EnhancementModel {
    std::string id;
    std::string name;
    EnhancementProvider provider = EnhancementProvider::anthropic;
    std::optional<Instant> created;

    bool operator==(const EnhancementModel&) const = default;

    // Every provider's seed models, in provider order.
    static const std::vector<EnhancementModel>& allKnown();
};

// One earlier turn of a conversation, sent before the new prompt.
struct ChatMessage {
    enum class Role { user, assistant };
    Role role = Role::user;
    std::string content;

    static std::string_view rawValue(Role role) { return role == Role::user ? "user" : "assistant"; }
    bool operator==(const ChatMessage&) const = default;
};

} // namespace lumivane
