#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// Whether the silence watch is on for a build channel.
struct NoAudioWatchSwitch {
    NoAudioWatchSwitch() = delete;

    static constexpr std::string_view audience = "everyone";

    static bool isOn(const std::optional<std::string>& channel);
    // The answer for this build's channel, computed once.
    static bool current();
};

} // namespace lumivane
