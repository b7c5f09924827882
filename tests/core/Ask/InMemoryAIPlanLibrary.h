#pragma once

#include "core/Ask/AIPlanLibrary.h"
#include "core/Ask/AIPlanPeople.h"
#include "core/Ask/AIPlanReading.h"
#include "core/Models/MeetingMetadata.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace lumivane::testing {

// One listed meeting or note with everything a plan may ask of it.
struct PlanMeetingRecord {
    AIPlanMeeting meeting;
    MeetingStatus status = MeetingStatus::ready;
    bool awaitingKeep = false;
    bool kept = false;
    bool keepMarkUnreadable = false; // the lookup fails for it
    std::optional<Uuid> folderID;
    std::optional<std::string> fixedNote;
    std::optional<std::string> writtenNote;
    std::optional<std::string> ownNotes;
    std::vector<TranscriptSegment> transcript;
    std::vector<Uuid> links; // in text order, repeats allowed
};

// The plan library over memory, answering every requirement as the application's does over its model.
class InMemoryAIPlanLibrary final : public AIPlanLibrary {
public:
    using Search = std::function<std::vector<AskContextBuilder::Candidate>(const std::string&, const std::set<Uuid>&)>;

    InMemoryAIPlanLibrary() : kept_(std::make_shared<Lookup>()) {}

    PlanMeetingRecord& add(PlanMeetingRecord record) {
        if (!record.keepMarkUnreadable) kept_->known.insert(record.meeting.id);
        if (record.kept) kept_->kept.insert(record.meeting.id);
        records_.push_back(std::move(record));
        return records_.back();
    }
    // Marks a meeting kept from now on (as when the person flips the switch during a search).
    void keep(const Uuid& id) { kept_->kept.insert(id); }

    std::optional<Uuid> recordingID;
    PeopleDirectory people;
    std::vector<std::string> spellings;
    std::map<Uuid, AIPlanLiveMaterial> live;
    Search search;
    bool searchFails = false;
    AIPlanWords words = AIPlanWords::mac();
    mutable std::vector<std::pair<std::string, std::set<Uuid>>> searches;
    mutable std::vector<Uuid> transcriptReads;

    std::shared_ptr<const KeptMeetingLookup> keptLookup() const override { return kept_; }
    AIPlanWords planWords() const override { return words; }

    std::optional<AIPlanMeeting> planMeeting(const Uuid& id) const override {
        const auto* record = find(id);
        return record ? std::optional(record->meeting) : std::nullopt;
    }

    std::vector<AIPlanMeeting> readableMeetings() const override {
        std::vector<AIPlanMeeting> readable;
        for (const auto& record : records_) {
            MeetingMetadata metadata;
            metadata.status = record.status;
            metadata.awaitingKeep = record.awaitingKeep;
            if (AIPlanReading::mayRead(metadata) && record.meeting.id != recordingID) readable.push_back(record.meeting);
        }
        std::stable_sort(readable.begin(), readable.end(),
                         [](const AIPlanMeeting& a, const AIPlanMeeting& b) { return a.startedAt > b.startedAt; });
        return readable;
    }

    std::vector<AIPlanMeeting> folderMembers(const Uuid& folderID) const override {
        std::vector<AIPlanMeeting> members;
        for (const auto& record : records_)
            if (record.folderID == folderID && !record.awaitingKeep && record.meeting.id != recordingID)
                members.push_back(record.meeting);
        return members;
    }

    std::optional<PeopleTarget> peopleTarget(const std::string& key) const override {
        const auto target = AIPlanPeople::target(key, people);
        if (!target) return std::nullopt;
        PeopleTarget result{target->name, {}};
        for (const auto& id : target->meetingIDs)
            if (const auto* record = find(id); record && id != recordingID) result.meetings.push_back(record->meeting);
        return result;
    }

    std::vector<AIPlanMeeting> historyMeetings(const Uuid& id) const override {
        if (!find(id)) return {};
        const auto ids = AIPlanPeople::historyIDs(id, people);
        std::vector<AIPlanMeeting> history;
        for (const auto& meeting : readableMeetings())
            if (ids.count(meeting.id)) history.push_back(meeting);
        return history;
    }

    std::vector<AIPlanMeeting> linkedMeetings(const Uuid& noteID) const override {
        const auto* note = find(noteID);
        if (!note) return {};
        std::vector<AIPlanMeeting> linked;
        std::set<Uuid> seen;
        for (const auto& id : note->links) {
            const auto* target = find(id);
            if (!target || id == noteID || !seen.insert(id).second) continue;
            linked.push_back(target->meeting);
        }
        return linked;
    }

    std::optional<std::string> fixedNote(const Uuid& id) const override {
        const auto* record = find(id);
        return record ? record->fixedNote : std::nullopt;
    }
    std::vector<TranscriptSegment> transcript(const Uuid& id) const override {
        transcriptReads.push_back(id);
        const auto* record = find(id);
        return record ? record->transcript : std::vector<TranscriptSegment>();
    }
    std::optional<std::string> writtenNote(const Uuid& id) const override {
        const auto* record = find(id);
        return record ? record->writtenNote : std::nullopt;
    }
    std::optional<std::string> ownNotes(const Uuid& id) const override {
        const auto* record = find(id);
        return record ? record->ownNotes : std::nullopt;
    }

    std::vector<AskContextBuilder::Candidate> matchingCandidates(const std::string& question,
                                                                 const std::set<Uuid>& within) const override {
        searches.emplace_back(question, within);
        if (searchFails) throw std::runtime_error("The index is closed.");
        return search ? search(question, within) : std::vector<AskContextBuilder::Candidate>();
    }

    std::optional<AIPlanLiveMaterial> liveMaterial(const Uuid& id) const override {
        if (!find(id)) return std::nullopt;
        const auto material = live.find(id);
        return material != live.end() ? std::optional(material->second) : AIPlanLiveMaterial{};
    }

    std::vector<std::string> wordSpellings() const override { return spellings; }

private:
    struct Lookup final : KeptMeetingLookup {
        std::set<Uuid> known, kept;
        bool isKeptOnDevice(const Uuid& id) const override {
            if (!known.count(id)) throw KeptMeetingLookupError();
            return kept.count(id) > 0;
        }
    };

    const PlanMeetingRecord* find(const Uuid& id) const {
        for (const auto& record : records_)
            if (record.meeting.id == id) return &record;
        return nullptr;
    }

    std::vector<PlanMeetingRecord> records_;
    std::shared_ptr<Lookup> kept_;
};

} // namespace lumivane::testing
