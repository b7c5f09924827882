#pragma once

#include "core/Ask/AskContextBuilder.h"
#include "core/KeepOnDevice/KeepOnDeviceWords.h"

#include <string>
#include <utility>
#include <vector>

namespace lumivane {

// The evidence of an Ask or playbook run over many meetings: the meetings ranked by the question's
// search words, and rendered within a character budget in equal shares under "## Title (date)"
// headings. Lengths count user-perceived characters.
struct HubAskContext {
    static constexpr int characterBudget = 12000;
    static constexpr int itemLimit = 8;

    struct Item {
        AskContextBuilder::Candidate candidate;
        std::string notes;
        std::vector<TranscriptSegment> lines;
    };

    // At most eight candidates: most search words in title and notes first, then the latest start, then
    // the identifier's text.
    static std::vector<AskContextBuilder::Candidate> ranked(
        const std::vector<std::pair<AskContextBuilder::Candidate, std::string>>& pairs,
        const std::vector<std::string>& words);
    // Empty when nothing is left to say.
    static std::string build(const std::vector<Item>& items, int budget, const DisplayCalendar& calendar = {});
};

} // namespace lumivane
