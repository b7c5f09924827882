#include "core/Transcripts/MarkedMoments.h"

#include "core/Transcription/Timecode.h"
#include "core/Transcription/TranscriptNonSpeech.h"
#include "core/Transcripts/EvidenceLocator.h"
#include "core/base/Text.h"
#include "core/text/Graphemes.h"
#include "core/text/IcuRegex.h"
#include "core/text/UnicodeText.h"

#include <algorithm>
#include <set>

namespace lumivane {

namespace {

// The neighbour window of the excerpt a quote is taken from; its neighbours are not shown.
constexpr std::int64_t excerptWindowMilliseconds = 30000;

std::string cut(const std::string& text) {
    const auto characters = text::graphemes(text);
    if (characters.size() <= MarkedMoments::quoteLimit)
        return text;
    std::size_t keep = MarkedMoments::quoteLimit;
    for (std::size_t i = MarkedMoments::quoteLimit; i > 0; --i)
        if (characters[i - 1] == " ") {
            keep = i - 1;
            break;
        }
    std::string shortened;
    for (std::size_t i = 0; i < keep; ++i)
        shortened += characters[i];
    return shortened + "...";
}

bool startsWithMarkdownMark(const std::string& text) {
    return !text.empty() && std::string_view("#>-*+`").find(text.front()) != std::string_view::npos;
}

// A quote sits inside a list item and before a time chip: leading Markdown marks and back-quotes
// would change how it renders, and "10:30" would read as a time chip to the parsers.
std::string clean(std::string text) {
    while (startsWithMarkdownMark(text))
        text = text::trimmedHorizontal(text.substr(1));
    text = text::replacingAll(text, "`", "'");
    static const text::IcuRegex clock(R"((\d):(\d))");
    text = clock.replaceAll(text, "$1.$2");
    return text.empty() ? MarkedMoments::markText : text;
}

} // namespace

MarkedMoments::Split MarkedMoments::split(const std::vector<RawNote>& notes) {
    Split result;
    for (const auto& note : notes) {
        if (note.isTimed && note.text == markText)
            result.marks.push_back(note);
        else
            result.typed.push_back(note);
    }
    std::stable_sort(result.marks.begin(), result.marks.end(), [](const RawNote& a, const RawNote& b) {
        return a.timestampMilliseconds < b.timestampMilliseconds;
    });
    return result;
}

std::string MarkedMoments::removingSection(const std::string& note) {
    const auto lines = text::splitAtLineFeeds(note);
    std::size_t headingAt = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (text::trimmedHorizontal(lines[i]) == heading) {
            headingAt = i;
            break;
        }
    if (headingAt == lines.size())
        return note;
    std::size_t endAt = lines.size();
    for (std::size_t i = headingAt + 1; i < lines.size(); ++i)
        if (lines[i].starts_with("## ")) {
            endAt = i;
            break;
        }
    std::vector<std::string> kept(lines.begin(), lines.begin() + static_cast<long>(headingAt));
    kept.insert(kept.end(), lines.begin() + static_cast<long>(endAt), lines.end());
    return text::joined(kept, "\n");
}

std::optional<std::string> MarkedMoments::quote(std::int64_t milliseconds,
                                                const std::vector<TranscriptSegment>& segments) {
    std::vector<TranscriptSegment> near;
    for (const auto& segment : segments)
        if (segment.startMilliseconds - nearbyMilliseconds <= milliseconds &&
            milliseconds < segment.endMilliseconds + nearbyMilliseconds)
            near.push_back(segment);
    if (near.empty())
        return std::nullopt;
    const auto excerpt =
        EvidenceLocator::excerpt(static_cast<double>(milliseconds) / 1000.0, near, excerptWindowMilliseconds);
    if (!excerpt)
        return std::nullopt;
    const auto oneLine = trimmedWhitespaceAndNewlines(text::replacingAll(excerpt->quote, "\n", " "));
    if (oneLine.empty())
        return std::nullopt;
    return clean(cut(oneLine));
}

std::string MarkedMoments::appending(const std::string& note, const std::vector<RawNote>& marks,
                                     const TranscriptDocument& transcript) {
    if (marks.empty())
        return note;
    const std::string rest = trimmedWhitespaceAndNewlines(removingSection(note));
    const auto speech = TranscriptNonSpeech::speechOnly(transcript.segments);
    std::vector<std::string> lines{heading, ""};
    std::set<std::int64_t> seconds;
    for (const auto& mark : marks) {
        if (!seconds.insert(mark.timestampMilliseconds / 1000).second)
            continue;
        const auto words = quote(mark.timestampMilliseconds, speech);
        lines.push_back("- " + words.value_or(markText) + " `" +
                        Timecode::format(mark.timestampMilliseconds) + "`");
    }
    const std::string section = text::joined(lines, "\n");
    return (rest.empty() ? section : rest + "\n\n" + section) + "\n";
}

} // namespace lumivane
