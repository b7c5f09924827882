#pragma once

#include <optional>
#include <string_view>

namespace lumivane {

// Where a recording's call audio comes from: the tap on the call app's output, or the whole system output
// (the fallback path).
enum class CallAudioPath { processTap, screenCaptureKit };

constexpr std::string_view rawValue(CallAudioPath path) {
    return path == CallAudioPath::processTap ? "processTap" : "screenCaptureKit";
}

constexpr std::optional<CallAudioPath> callAudioPathFromRaw(std::string_view raw) {
    if (raw == "processTap") return CallAudioPath::processTap;
    if (raw == "screenCaptureKit") return CallAudioPath::screenCaptureKit;
    return std::nullopt;
}

} // namespace lumivane
