#include "core/Transcripts/TranscriptPlainText.h"

#include <algorithm>
#include <cstdio>

namespace lumivane {

std::string TranscriptPlainText::line(const TranscriptSegment& segment) {
    std::int64_t seconds = std::max<std::int64_t>(segment.startMilliseconds, 0) / 1000;
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "[%02lld:%02lld:%02lld] ", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return stamp + segment.speaker + ": " + segment.text;
}

std::string TranscriptPlainText::format(const std::vector<TranscriptSegment>& segments) {
    std::string result;
    bool first = true;
    for (const auto& segment : segments) {
        if (segment.text.empty())
            continue;
        if (!first)
            result += '\n';
        first = false;
        result += line(segment);
    }
    return result;
}

} // namespace lumivane
