#include "core/Library/MeetingAudioParts.h"

#include <algorithm>

namespace lumivane {
namespace {

bool belongs(const std::string& name, long long part) {
    const auto n = std::to_string(part);
    for (const auto& prefix : {"mic-" + n + ".", "system-" + n + ".", ".mic-" + n + ".", ".system-" + n + "."}) {
        if (name.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

} // namespace

long long MeetingAudioParts::nextPartNumber(const std::vector<std::string>& existingFileNames, long long mergedPartCount) {
    long long candidate = std::max(2LL, mergedPartCount + 2);
    while (std::any_of(existingFileNames.begin(), existingFileNames.end(),
                       [&](const std::string& name) { return belongs(name, candidate); })) {
        ++candidate;
    }
    return candidate;
}

} // namespace lumivane
