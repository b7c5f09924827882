#include "core/Ask/HubAskContext.h"

#include "core/base/Text.h"
#include "core/text/UnicodeText.h"

#include <algorithm>
#include <numeric>

namespace lumivane {

namespace {

using Candidate = AskContextBuilder::Candidate;

// Lines shorter than this are quoted whole or not at all; longer ones may be cut to what is left.
constexpr long long wholeLineLimit = 65;

long long length(const std::string& text) { return static_cast<long long>(graphemeCount(text)); }

std::string prefix(const std::string& text, long long count) {
    return text::prefixGraphemes(text, static_cast<std::size_t>(std::max(0LL, count)));
}

int score(const Candidate& candidate, const std::string& notes, const std::vector<std::string>& words) {
    const std::string text = lowercased(candidate.title + "\n" + notes);
    return static_cast<int>(std::count_if(words.begin(), words.end(),
                                          [&](const std::string& word) { return text::contains(text, word); }));
}

std::string rendered(const HubAskContext::Item& item, long long share, const DisplayCalendar& calendar) {
    const std::string notes = trimmedWhitespaceAndNewlines(item.notes);
    if (notes.empty() && item.lines.empty()) return "";
    std::string text = "## " + item.candidate.label(calendar) + "\n";
    long long used = length(text);
    if (!notes.empty()) {
        const long long room = share - used;
        const long long allowance = std::max(0LL, item.lines.empty() ? room - 1 : 2 * room / 3);
        const std::string part = prefix(notes, allowance) + "\n";
        text += part;
        used += length(part);
    }
    for (const auto& segment : item.lines) {
        const std::string line = AskContextBuilder::transcriptLine(segment);
        const long long lineLength = length(line);
        const long long available = share - used - 1;
        std::string part;
        if (lineLength < wholeLineLimit) {
            if (available < lineLength) break;
            part = line;
        } else {
            if (available < wholeLineLimit - 1) break;
            part = prefix(line, available);
        }
        text += part + "\n";
        used += length(part) + 1;
    }
    return prefix(text, share);
}

} // namespace

std::vector<Candidate> HubAskContext::ranked(const std::vector<std::pair<Candidate, std::string>>& pairs,
                                             const std::vector<std::string>& words) {
    struct Scored {
        const Candidate* candidate;
        int score;
        std::string idText;
    };
    std::vector<Scored> scored;
    scored.reserve(pairs.size());
    for (const auto& [candidate, notes] : pairs)
        scored.push_back({&candidate, score(candidate, notes, words), candidate.meetingID.uuidString()});
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.candidate->startedAt != b.candidate->startedAt) return a.candidate->startedAt > b.candidate->startedAt;
        return a.idText < b.idText;
    });
    std::vector<Candidate> best;
    for (std::size_t i = 0; i < scored.size() && i < static_cast<std::size_t>(itemLimit); ++i)
        best.push_back(*scored[i].candidate);
    return best;
}

std::string HubAskContext::build(const std::vector<Item>& items, int budget, const DisplayCalendar& calendar) {
    if (items.empty()) return "";
    const long long count = static_cast<long long>(items.size());
    const long long share = std::max(0LL, (budget - 2 * (count - 1)) / count);
    std::vector<std::string> parts;
    for (const auto& item : items) {
        std::string part = rendered(item, share, calendar);
        if (!part.empty()) parts.push_back(std::move(part));
    }
    return text::joined(parts, "\n\n");
}

} // namespace lumivane
