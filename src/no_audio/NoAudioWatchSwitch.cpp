#include "no_audio/NoAudioWatchSwitch.h"

namespace lumivane {

namespace {

std::optional<std::string> buildChannel() {
#ifdef LUMIVANE_BUILD_CHANNEL
    std::string channel = LUMIVANE_BUILD_CHANNEL;
    const auto first = channel.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const auto last = channel.find_last_not_of(" \t\r\n");
    return channel.substr(first, last - first + 1);
#else
    return std::nullopt;
#endif
}

} // namespace

bool NoAudioWatchSwitch::isOn(const std::optional<std::string>& /*channel*/) {
    // The audience is everyone: every channel, named or not, has the watch.
    return audience == "everyone";
}

bool NoAudioWatchSwitch::current() {
    static const bool on = isOn(buildChannel());
    return on;
}

} // namespace lumivane
