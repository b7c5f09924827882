#include "core/Transcripts/EvidenceLocator.h"

#include "core/base/Text.h"
#include "core/text/Graphemes.h"
#include "core/text/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace lumivane {

namespace {

// A match needs this score; below it the segment at the moment is shown instead.
constexpr double minimumScore = 0.34;
// How many segments either side of the anchor a passage may reach, and the longest passage.
constexpr std::size_t reach = 4;
constexpr std::size_t longestPassage = 5;

using Segments = std::vector<TranscriptSegment>;

Segments inStartOrder(const Segments& segments) {
    Segments ordered = segments;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TranscriptSegment& a, const TranscriptSegment& b) {
                         return a.startMilliseconds < b.startMilliseconds;
                     });
    return ordered;
}

std::int64_t momentMilliseconds(double seconds) {
    const double milliseconds = seconds * 1000.0;
    if (std::isnan(milliseconds))
        return 0;
    // Far outside any recording either way; keeps the conversion defined.
    constexpr double limit = 9.0e18;
    return static_cast<std::int64_t>(std::round(std::clamp(milliseconds, -limit, limit)));
}

std::size_t anchorIndex(const Segments& ordered, std::int64_t t) {
    for (std::size_t i = 0; i < ordered.size(); ++i)
        if (ordered[i].startMilliseconds <= t && t < ordered[i].endMilliseconds)
            return i;
    std::optional<std::size_t> lastStarted;
    for (std::size_t i = 0; i < ordered.size(); ++i)
        if (ordered[i].startMilliseconds <= t)
            lastStarted = i;
    return lastStarted.value_or(0);
}

// The gap may be negative (overlapping lines), which always counts as close.
bool isClose(std::int64_t laterStart, std::int64_t earlierEnd, std::int64_t window) {
    return laterStart - earlierEnd <= window;
}

EvidenceExcerpt passage(const Segments& ordered, std::size_t first, std::size_t last, std::string quote,
                        std::int64_t window) {
    EvidenceExcerpt excerpt;
    excerpt.quote = std::move(quote);
    excerpt.speaker = ordered[first].speaker;
    excerpt.startMilliseconds = ordered[first].startMilliseconds;
    if (first > 0) {
        const auto& before = ordered[first - 1];
        if (!before.text.empty() && isClose(ordered[first].startMilliseconds, before.endMilliseconds, window))
            excerpt.lead = before.text;
    }
    if (last + 1 < ordered.size()) {
        const auto& after = ordered[last + 1];
        if (!after.text.empty() && isClose(after.startMilliseconds, ordered[last].endMilliseconds, window))
            excerpt.trail = after.text;
    }
    return excerpt;
}

std::optional<EvidenceExcerpt> atMoment(const Segments& ordered, std::int64_t t, std::int64_t window) {
    if (ordered.empty())
        return std::nullopt;
    const auto anchor = anchorIndex(ordered, t);
    if (ordered[anchor].text.empty())
        return std::nullopt;
    return passage(ordered, anchor, anchor, ordered[anchor].text, window);
}

// Lower-cased pieces of four or more characters between characters that are neither letters nor numbers.
std::set<std::string> contentWords(std::string_view text) {
    std::set<std::string> words;
    std::string piece;
    std::size_t length = 0;
    const auto close = [&] {
        if (length >= 4)
            words.insert(piece);
        piece.clear();
        length = 0;
    };
    for (const auto& character : text::graphemes(lowercased(text))) {
        if (text::isLetterOrNumber(text::firstScalar(character))) {
            piece += character;
            ++length;
        } else {
            close();
        }
    }
    close();
    return words;
}

} // namespace

std::optional<EvidenceExcerpt> EvidenceLocator::excerpt(double seconds,
                                                        const std::vector<TranscriptSegment>& segments,
                                                        std::int64_t neighbourWindowMilliseconds) {
    return atMoment(inStartOrder(segments), momentMilliseconds(seconds), neighbourWindowMilliseconds);
}

std::optional<EvidenceExcerpt> EvidenceLocator::excerpt(double seconds, std::string_view text,
                                                        const std::vector<TranscriptSegment>& segments,
                                                        std::int64_t neighbourWindowMilliseconds) {
    if (segments.empty())
        return std::nullopt;
    const auto ordered = inStartOrder(segments);
    const auto t = momentMilliseconds(seconds);
    const auto target = contentWords(text);
    if (target.empty())
        return atMoment(ordered, t, neighbourWindowMilliseconds);

    const auto anchor = anchorIndex(ordered, t);
    const std::size_t lo = anchor >= reach ? anchor - reach : 0;
    const std::size_t hi = std::min(anchor + reach, ordered.size() - 1);
    std::vector<std::set<std::string>> wordsOf;
    for (std::size_t i = lo; i <= hi; ++i)
        wordsOf.push_back(contentWords(ordered[i].text));

    double bestScore = 0;
    std::optional<std::pair<std::size_t, std::size_t>> best;
    for (std::size_t a = lo; a <= hi; ++a) {
        std::set<std::string> words;
        for (std::size_t b = a; b <= std::min(a + longestPassage - 1, hi); ++b) {
            words.insert(wordsOf[b - lo].begin(), wordsOf[b - lo].end());
            std::size_t covered = 0;
            for (const auto& word : target)
                covered += words.count(word);
            if (covered == 0)
                continue;
            const double c = static_cast<double>(covered);
            const double score =
                (2.0 * c / static_cast<double>(target.size()) + c / static_cast<double>(words.size())) / 3.0;
            if (!best || score > bestScore) {
                bestScore = score;
                best = {a, b};
            }
        }
    }
    if (best && bestScore >= minimumScore) {
        std::vector<std::string> texts;
        for (std::size_t i = best->first; i <= best->second; ++i)
            texts.push_back(ordered[i].text);
        auto quote = trimmedWhitespaceAndNewlines(text::joined(texts, " "));
        if (quote.empty())
            return std::nullopt;
        return passage(ordered, best->first, best->second, std::move(quote), neighbourWindowMilliseconds);
    }
    return atMoment(ordered, t, neighbourWindowMilliseconds);
}

} // namespace lumivane
