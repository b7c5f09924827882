#include "core/Transcription/SpeakerBleedFilter.h"

#include "core/text/UnicodeText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unicode/uchar.h>

namespace lumivane {

namespace {

// Nearness on both sides of a microphone line.
constexpr std::int64_t toleranceMilliseconds = 4000;

using Words = std::vector<std::string>;

bool isFiller(std::string_view word) {
    static constexpr std::array<std::string_view, 7> fillers{"um", "uh", "like", "so", "and", "the", "a"};
    return std::find(fillers.begin(), fillers.end(), word) != fillers.end();
}

// Letters, decimal digits and combining marks make words; everything else separates them.
bool isWordCharacter(char32_t c) {
    const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK)) != 0;
}

Words words(std::string_view text) {
    Words result;
    std::string word;
    for (const char32_t c : text::toUtf32(text::lowercased(text))) {
        if (isWordCharacter(c)) {
            text::appendUtf8(word, c);
        } else if (!word.empty()) {
            result.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty())
        result.push_back(std::move(word));
    return result;
}

Words withoutFillers(const Words& list) {
    Words content;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == "you" && i + 1 < list.size() && list[i + 1] == "know") {
            ++i;
            continue;
        }
        if (!isFiller(list[i]))
            content.push_back(list[i]);
    }
    return content;
}

std::size_t longestCommonSubsequence(const Words& a, const Words& b) {
    std::vector<std::size_t> previous(b.size() + 1, 0);
    std::vector<std::size_t> current(b.size() + 1, 0);
    for (const auto& wordA : a) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            current[j] = wordA == b[j - 1] ? previous[j - 1] + 1 : std::max(previous[j], current[j - 1]);
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}

bool containsRun(const Words& haystack, const Words& run) {
    return std::search(haystack.begin(), haystack.end(), run.begin(), run.end()) != haystack.end();
}

bool isBleed(const TranscriptSegment& line, const std::vector<TranscriptSegment>& system) {
    std::vector<const TranscriptSegment*> near;
    for (const auto& candidate : system) {
        // Saturating, so that extreme times cannot overflow.
        const std::int64_t latestStart = line.endMilliseconds > INT64_MAX - toleranceMilliseconds
                                             ? INT64_MAX
                                             : line.endMilliseconds + toleranceMilliseconds;
        const std::int64_t earliestEnd = line.startMilliseconds < INT64_MIN + toleranceMilliseconds
                                             ? INT64_MIN
                                             : line.startMilliseconds - toleranceMilliseconds;
        if (candidate.startMilliseconds <= latestStart && candidate.endMilliseconds >= earliestEnd) {
            near.push_back(&candidate);
        }
    }
    if (near.empty())
        return false;

    const Words micWords = words(line.text);
    if (micWords.empty())
        return false;
    const Words content = withoutFillers(micWords);

    if (content.size() >= 3) {
        std::stable_sort(near.begin(), near.end(),
                         [](const TranscriptSegment* a, const TranscriptSegment* b) {
                             return a->startMilliseconds < b->startMilliseconds;
                         });
        Words heard;
        for (const auto* segment : near) {
            const Words segmentWords = words(segment->text);
            heard.insert(heard.end(), segmentWords.begin(), segmentWords.end());
        }
        return longestCommonSubsequence(content, heard) * 10 >= content.size() * 7;
    }
    return std::any_of(near.begin(), near.end(), [&micWords](const TranscriptSegment* segment) {
        return containsRun(words(segment->text), micWords);
    });
}

} // namespace

std::vector<TranscriptSegment>
SpeakerBleedFilter::removeBleed(const std::vector<TranscriptSegment>& microphone,
                                const std::vector<TranscriptSegment>& system) {
    std::vector<TranscriptSegment> kept;
    for (const auto& line : microphone) {
        if (!isBleed(line, system))
            kept.push_back(line);
    }
    return kept;
}

} // namespace lumivane
