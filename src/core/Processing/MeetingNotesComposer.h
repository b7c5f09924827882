#pragma once

#include "core/OnDeviceNotes/NumberedSentence.h"
#include "core/Processing/MeetingNotes.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// Turns structured notes into the note's Markdown. Every line ends with the time of the earliest
// sentence it cites as a `HH:MM:SS` chip; an item citing no known sentence is left out and counted.
namespace MeetingNotesComposer {

struct Composed {
    std::string markdown;
    std::int64_t droppedUnresolved = 0;

    bool operator==(const Composed&) const = default;
};

// Written when nothing usable is left.
inline constexpr std::string_view emptyResult =
    "## At a glance\n\nThe transcript did not contain enough clear speech to build a note.";

// Owner words that mean nobody took a next step on (lower case).
const std::set<std::string>& noOwnerWords();

// `keepingTopics` keeps one section per topic; otherwise many thin topics fold into "## Discussion".
Composed composeWithDroppedCount(const MeetingNotes& notes, const std::vector<NumberedSentence>& sentences,
                                 bool keepingTopics);
std::string compose(const MeetingNotes& notes, const std::vector<NumberedSentence>& sentences,
                    bool keepingTopics);

// The owner shown on a next step: the name without one pair of parentheses, or "No owner".
std::string ownerTag(const std::optional<std::string>& owner);

// An empty note is a failure only for a transcript long enough to have held one.
bool shouldRejectEmptyResult(std::string_view markdown, std::int64_t sentenceCount);

} // namespace MeetingNotesComposer
} // namespace lumivane
