#include "core/Templates/PlaybookLiveWindow.h"

#include "core/Templates/MeetingPlaybookCatalog.h"
#include "core/base/Text.h"

#include <algorithm>

namespace lumivane {

std::optional<int> PlaybookLiveWindow::minutes(std::string_view playbookID) {
    if (playbookID == MeetingPlaybookCatalog::whatDidIMiss().id) return std::nullopt;
    if (playbookID == MeetingPlaybookCatalog::explainTerm().id || playbookID == MeetingPlaybookCatalog::turnIntoTask().id)
        return 3;
    return 5;
}

std::vector<TranscriptSegment> PlaybookLiveWindow::segments(const std::vector<TranscriptSegment>& lines,
                                                            std::optional<int> lastMinutes) {
    if (!lastMinutes || lines.empty()) return lines;
    std::int64_t latestEnd = lines.front().endMilliseconds;
    for (const auto& line : lines) latestEnd = std::max(latestEnd, line.endMilliseconds);
    const std::int64_t cutOff = latestEnd - static_cast<std::int64_t>(*lastMinutes) * 60'000;
    std::vector<TranscriptSegment> recent;
    for (const auto& line : lines)
        if (line.endMilliseconds > cutOff) recent.push_back(line);
    return recent;
}

std::vector<TranscriptSegment> PlaybookLiveWindow::newest(const std::vector<TranscriptSegment>& lines,
                                                          std::size_t characterBudget,
                                                          const std::function<std::string(const TranscriptSegment&)>& line) {
    std::size_t total = 0;
    std::size_t taken = 0;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const std::size_t cost = graphemeCount(line(*it)) + 1;
        if (taken > 0 && total + cost > characterBudget) break;
        total += cost;
        ++taken;
    }
    return {lines.end() - static_cast<std::ptrdiff_t>(taken), lines.end()};
}

} // namespace lumivane
