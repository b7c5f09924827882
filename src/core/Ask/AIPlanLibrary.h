#pragma once

#include "core/Ask/AIPlanWords.h"
#include "core/Ask/AskContextBuilder.h"
#include "core/KeepOnDevice/KeptMeetingLookup.h"
#include "core/Models/TranscriptDocument.h"
#include "core/base/Instant.h"
#include "core/base/Uuid.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumivane {

// A meeting as a plan sees it.
struct AIPlanMeeting {
    Uuid id;
    std::string title;
    Instant startedAt;
    bool operator==(const AIPlanMeeting&) const = default;
};

// What a meeting in progress offers to be asked about.
struct AIPlanLiveMaterial {
    std::vector<TranscriptSegment> segments;
    std::string notes; // typed so far; may be empty
};

// Everything the AI plans read of the library comes through this interface: the application answers
// it from its model, tests from memory. Texts and transcript lines come with the user's word fixes and
// the meeting's hand line edits applied. Every call but matchingCandidates answers from what is in
// memory; that one searches and may take a while.
class AIPlanLibrary {
public:
    struct PeopleTarget {
        std::string name;
        std::vector<AIPlanMeeting> meetings;
    };

    virtual ~AIPlanLibrary() = default;

    // Which meetings must stay on this device; the plans hand it to the cloud gate.
    virtual std::shared_ptr<const KeptMeetingLookup> keptLookup() const = 0;
    virtual AIPlanWords planWords() const = 0;
    // Any listed meeting, whatever its state.
    virtual std::optional<AIPlanMeeting> planMeeting(const Uuid& meetingID) const = 0;
    // Listed meetings that may be read (AIPlanReading::mayRead), not the one being recorded; latest
    // first, equal starts in list order.
    virtual std::vector<AIPlanMeeting> readableMeetings() const = 0;
    // Meetings filed in the folder, without those awaiting the keep decision and the one being recorded.
    virtual std::vector<AIPlanMeeting> folderMembers(const Uuid& folderID) const = 0;
    // The person or company a people key names (AIPlanPeople::target) with its listed meetings.
    virtual std::optional<PeopleTarget> peopleTarget(const std::string& key) const = 0;
    // The readable meetings shared with any person of this meeting, in readableMeetings order.
    virtual std::vector<AIPlanMeeting> historyMeetings(const Uuid& meetingID) const = 0;
    // The live meetings a free-standing note links to, in the order of their first link, each once.
    virtual std::vector<AIPlanMeeting> linkedMeetings(const Uuid& noteID) const = 0;
    // AIPlanReading::noteText of the meeting's folder.
    virtual std::optional<std::string> fixedNote(const Uuid& meetingID) const = 0;
    virtual std::vector<TranscriptSegment> transcript(const Uuid& meetingID) const = 0;
    // The written note in readable form (no preamble, no folded transcript).
    virtual std::optional<std::string> writtenNote(const Uuid& meetingID) const = 0;
    // The typed notes.
    virtual std::optional<std::string> ownNotes(const Uuid& meetingID) const = 0;
    // The evidence the library's search finds for the question among these meetings. May throw; the
    // plans take a failure for no match.
    virtual std::vector<AskContextBuilder::Candidate> matchingCandidates(const std::string& question,
                                                                         const std::set<Uuid>& within) const = 0;
    virtual std::optional<AIPlanLiveMaterial> liveMaterial(const Uuid& meetingID) const = 0;
    // The spelling every word fix writes, in the word book's order.
    virtual std::vector<std::string> wordSpellings() const = 0;
};

} // namespace lumivane
