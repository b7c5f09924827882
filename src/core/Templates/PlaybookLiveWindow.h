#pragma once

#include "core/Models/TranscriptDocument.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The stretch of the running transcript a playbook reads while a meeting is being recorded.
struct PlaybookLiveWindow {
    // Minutes of the transcript a playbook reads: none (the whole meeting so far) to catch up, three to
    // explain a term or make a task, five for every other playbook.
    static std::optional<int> minutes(std::string_view playbookID);
    // The lines that end after the latest end minus the minutes; all lines without minutes.
    static std::vector<TranscriptSegment> segments(const std::vector<TranscriptSegment>& lines,
                                                   std::optional<int> lastMinutes);
    // The newest lines whose written form (plus a line break each) fits the budget in characters, in time
    // order; the newest line is always taken.
    static std::vector<TranscriptSegment> newest(const std::vector<TranscriptSegment>& lines,
                                                 std::size_t characterBudget,
                                                 const std::function<std::string(const TranscriptSegment&)>& line);
};

} // namespace lumivane
