#pragma once
#include "core/Models/TranscriptDocument.h"

#include <string>
#include <vector>

namespace lumivane {

// A transcript as plain text: "[HH:MM:SS] Speaker: text" per line with text, joined by "\n", no final
// line feed. Hours run past 24; times below zero count as zero.
struct TranscriptPlainText {
    static std::string format(const std::vector<TranscriptSegment>& segments);
    static std::string line(const TranscriptSegment& segment);
};

} // namespace lumivane
