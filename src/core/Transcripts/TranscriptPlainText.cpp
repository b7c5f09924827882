#include "core/Transcripts/TranscriptPlainText.h"

#include <algorithm>
#include <cstdio>

namespace lumivane {

std::string TranscriptPlainText::format(const std::vector<TranscriptSegment>& segments) {
    std::string result;
    bool first = true;
    for (const auto& segment : segments) {
        if (segment.text.empty()) continue;
        std::int64_t seconds = std::max<std::int64_t>(segment.startMilliseconds, 0) / 1000;
        char stamp[48];
        std::snprintf(stamp, sizeof stamp, "[%02lld:%02lld:%02lld] ", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
        if (!first) result += '\n';
        first = false;
        result += stamp;
        result += segment.speaker;
        result += ": ";
        result += segment.text;
    }
    return result;
}

} // namespace lumivane
