#pragma once

#include "app/BuildChannel.h"
#include "platform/defaults/UserDefaults.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace lumivane {

// The user's choice of early (beta) versions and how versions read to users.
namespace EarlyVersions {

inline constexpr const char* key = "updates.getEarlyVersions";
inline constexpr const char* betaChannel = "beta";

std::string title();
std::string explanation();

// The stored Bool; any other stored type counts as no choice.
std::optional<bool> savedChoice(const UserDefaults& defaults);
std::string detail(bool isUpdateConfigured, BuildChannel build);
// "1.4.0" reads "1.4", "1.5.0-beta.3" reads "1.5 beta 3"; anything else unchanged.
std::string displayName(std::string_view version);

} // namespace EarlyVersions

namespace UpdateChannelPolicy {
std::set<std::string> allowedChannels(BuildChannel build, std::optional<bool> saved);
}

} // namespace lumivane
