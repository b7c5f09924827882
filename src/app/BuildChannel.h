#pragma once

#include <string_view>

namespace lumivane {

// What kind of build is running.
enum class BuildChannel { release, beta, internal };

std::string_view rawValue(BuildChannel channel);
// Unknown text reads as internal: a copy that cannot name its channel does not update itself.
BuildChannel buildChannelFromRaw(std::string_view raw);
// The channel of this build, from the generated build information.
BuildChannel currentBuildChannel();

} // namespace lumivane
