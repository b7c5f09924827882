#include "core/Processing/MeetingNotesComposer.h"

#include "core/Processing/NoteInstructions.h"
#include "core/Transcription/Timecode.h"
#include "core/text/UnicodeText.h"

#include <algorithm>
#include <unordered_map>

namespace lumivane::MeetingNotesComposer {

namespace {

std::string trimmedSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

class Resolver {
public:
    explicit Resolver(const std::vector<NumberedSentence>& sentences) {
        starts_.reserve(sentences.size());
        // Ids are unique as the writers number them; should one repeat, the first sentence wins.
        for (const auto& sentence : sentences)
            starts_.try_emplace(sentence.id, sentence.startMilliseconds);
    }

    // The chip of the earliest cited sentence; nothing (and one more dropped item) when none is known.
    std::optional<std::string> chip(const std::vector<std::int64_t>& sourceIDs) {
        std::optional<std::int64_t> earliest;
        for (const auto id : sourceIDs) {
            const auto found = starts_.find(id);
            if (found == starts_.end())
                continue;
            earliest = earliest ? std::min(*earliest, found->second) : found->second;
        }
        if (!earliest) {
            ++dropped;
            return std::nullopt;
        }
        return " `" + Timecode::format(*earliest) + "`";
    }

    std::int64_t dropped = 0;

private:
    std::unordered_map<std::int64_t, std::int64_t> starts_;
};

std::optional<std::string> pointBlock(const MeetingNotesPoint& point, Resolver& resolver) {
    const auto chip = resolver.chip(point.sourceIDs);
    if (!chip)
        return std::nullopt; // its details go with it, uncounted
    std::string block = "- " + point.text + *chip;
    for (const auto& detail : point.details)
        if (const auto detailChip = resolver.chip(detail.sourceIDs))
            block += "\n    - " + detail.text + *detailChip;
    return block;
}

std::vector<std::string> pointBlocks(const std::vector<MeetingNotesPoint>& points, Resolver& resolver) {
    std::vector<std::string> blocks;
    for (const auto& point : points)
        if (auto block = pointBlock(point, resolver))
            blocks.push_back(std::move(*block));
    return blocks;
}

void addSection(std::vector<std::string>& sections, std::string_view heading,
                const std::vector<std::string>& lines) {
    if (lines.empty())
        return;
    sections.push_back("## " + std::string(heading) + "\n\n" + text::joined(lines, "\n"));
}

} // namespace

const std::set<std::string>& noOwnerWords() {
    static const std::set<std::string> words = {"no owner", "none",       "nobody", "no one",
                                                "unknown",  "unassigned", "n/a",    "null"};
    return words;
}

Composed composeWithDroppedCount(const MeetingNotes& notes, const std::vector<NumberedSentence>& sentences,
                                 bool keepingTopics) {
    Resolver resolver(sentences);
    std::vector<std::string> sections;

    std::size_t pointCount = 0;
    for (const auto& topic : notes.topics)
        pointCount += topic.points.size();
    const auto topicCount = notes.topics.size();
    const bool folded = !keepingTopics && topicCount >= 3 &&
                        static_cast<double>(pointCount) / static_cast<double>(topicCount) < 1.5;
    if (folded) {
        std::vector<std::string> blocks;
        for (const auto& topic : notes.topics)
            for (auto& block : pointBlocks(topic.points, resolver))
                blocks.push_back(std::move(block));
        addSection(sections, "Discussion", blocks);
    } else {
        for (const auto& topic : notes.topics)
            addSection(sections, topic.title, pointBlocks(topic.points, resolver));
    }

    addSection(sections, "Decisions", pointBlocks(notes.decisions, resolver));

    std::vector<std::string> actions;
    for (const auto& action : notes.actions)
        if (const auto chip = resolver.chip(action.sourceIDs))
            actions.push_back("- [ ] " + action.what + " (" + ownerTag(action.owner) + ")" + *chip);
    addSection(sections, "Next steps", actions);

    addSection(sections, "Open questions", pointBlocks(notes.questions, resolver));

    if (sections.empty())
        return {std::string(emptyResult), resolver.dropped};
    return {text::joined(sections, "\n\n"), resolver.dropped};
}

std::string compose(const MeetingNotes& notes, const std::vector<NumberedSentence>& sentences,
                    bool keepingTopics) {
    return composeWithDroppedCount(notes, sentences, keepingTopics).markdown;
}

std::string ownerTag(const std::optional<std::string>& owner) {
    auto name = trimmedSpacesAndTabs(owner.value_or(""));
    if (name.size() > 1 && name.front() == '(' && name.back() == ')')
        name = trimmedSpacesAndTabs(std::string_view(name).substr(1, name.size() - 2));
    if (!name.empty() && !noOwnerWords().contains(text::lowercased(name)))
        return name;
    return NoteInstructions::noOwner();
}

bool shouldRejectEmptyResult(std::string_view markdown, std::int64_t sentenceCount) {
    return sentenceCount >= 20 && markdown == emptyResult;
}

} // namespace lumivane::MeetingNotesComposer
