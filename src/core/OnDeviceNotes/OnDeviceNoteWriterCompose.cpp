#include "core/Localization/Localization.h"
#include "core/OnDeviceNotes/OnDeviceNoteWriter.h"
#include "core/Processing/MeetingNotesCleaner.h"
#include "core/Processing/MeetingNotesComposer.h"
#include "core/Transcription/Timecode.h"
#include "core/text/UnicodeText.h"

#include <algorithm>
#include <map>

namespace lumivane {

OnDeviceNoteResult OnDeviceNoteWriter::compose(const MergedNotes& merged, const std::vector<NumberedSentence>& sentences,
                                               const std::vector<SkippedNotePart>& skipped,
                                               std::optional<std::int64_t> endMilliseconds,
                                               const std::optional<MeetingNotesTopic>& overview) const {
    auto notes = MeetingNotesCleaner::clean(merged.plain());
    if (overview && !MeetingNotesCleaner::hasOverview(notes)) notes.topics.insert(notes.topics.begin(), *overview);
    auto markdown = MeetingNotesComposer::composeWithDroppedCount(notes, sentences, true).markdown;
    const auto ranges = skippedRanges(skipped, sentences, endMilliseconds);
    if (!ranges.empty()) {
        markdown += "\n\n## " + L("Not summarized") + "\n\n";
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            const auto start = Timecode::format(ranges[i].first);
            const auto end = Timecode::format(ranges[i].second);
            if (i > 0) markdown += "\n";
            markdown += "- " +
                        formatLocalized(L("%@ to %@ could not be summarized. It is all in the transcript."),
                                        {start, end}) +
                        " `" + start + "`";
        }
    }
    return {markdown, merged.title, static_cast<int>(ranges.size()), std::nullopt};
}

std::vector<std::pair<std::int64_t, std::int64_t>> OnDeviceNoteWriter::skippedRanges(
    const std::vector<SkippedNotePart>& skipped, const std::vector<NumberedSentence>& sentences,
    std::optional<std::int64_t> endMilliseconds) {
    std::map<std::int64_t, std::int64_t> startOf;
    for (const auto& sentence : sentences) startOf.emplace(sentence.id, sentence.startMilliseconds);

    auto parts = skipped;
    std::stable_sort(parts.begin(), parts.end(),
                     [](const SkippedNotePart& a, const SkippedNotePart& b) { return a.firstSentenceID < b.firstSentenceID; });
    std::vector<std::pair<std::int64_t, std::int64_t>> stretches;
    for (const auto& part : parts) {
        if (!stretches.empty() && part.firstSentenceID <= stretches.back().second + 1) {
            stretches.back().second = std::max(stretches.back().second, part.lastSentenceID);
        } else {
            stretches.emplace_back(part.firstSentenceID, part.lastSentenceID);
        }
    }

    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    for (const auto& [first, last] : stretches) {
        const auto startIt = startOf.find(first);
        if (startIt == startOf.end()) continue;
        const auto start = startIt->second;
        std::int64_t end = start;
        if (const auto next = startOf.find(last + 1); next != startOf.end()) {
            end = next->second;
        } else if (endMilliseconds) {
            end = *endMilliseconds;
        } else if (const auto lastIt = startOf.find(last); lastIt != startOf.end()) {
            end = lastIt->second;
        }
        ranges.emplace_back(start, std::max(start, end));
    }
    return ranges;
}

MergedNotes OnDeviceNoteWriter::plainJoin(const std::vector<ChunkNotes>& chunks) {
    MergedNotes joined;
    if (chunks.empty()) return joined;
    joined.title = chunks.front().titleHint;
    std::vector<std::string> keys;
    for (const auto& chunk : chunks) {
        for (const auto& topic : chunk.topics) {
            const auto key = text::lowercased(text::trimmed(topic.title));
            const auto found = std::find(keys.begin(), keys.end(), key);
            if (found != keys.end()) {
                auto& existing = joined.topics[static_cast<std::size_t>(found - keys.begin())];
                existing.points.insert(existing.points.end(), topic.points.begin(), topic.points.end());
            } else {
                keys.push_back(key);
                joined.topics.push_back(topic);
            }
        }
        joined.decisions.insert(joined.decisions.end(), chunk.decisions.begin(), chunk.decisions.end());
        joined.actions.insert(joined.actions.end(), chunk.actions.begin(), chunk.actions.end());
        joined.questions.insert(joined.questions.end(), chunk.questions.begin(), chunk.questions.end());
    }
    return joined;
}

} // namespace lumivane
