#include "app/Model/LumivaneAppModel.h"
#include "core/concurrency/Cancellation.h"
#include "storage/LibraryIndexFeed.h"
#include "storage/LumivaneStorageError.h"

#include <algorithm>
#include <limits>

namespace lumivane {

std::vector<AskContextBuilder::Candidate>
LumivaneAppModel::acrossMeetingCandidates(const std::string& question, const std::optional<std::set<Uuid>>& within,
                                          std::stop_token stop) {
    const auto words = AskContextBuilder::searchWords(question);
    if (words.empty() || meetings().empty())
        return {};
    if (!database)
        throw LumivaneStorageError::databaseClosed();

    // One transcript line matched by several words, or one moment on both channels, counts once.
    std::map<Uuid, std::set<std::int64_t>> hits;
    const auto fixes = services_.words->fixes();
    for (const auto& word : words) {
        throwIfCancelled(stop);
        const auto results =
            LibraryIndexFeed::search(*database, fixes, {}, word, std::numeric_limits<std::int32_t>::max());
        for (const auto& result : results) {
            if (result.document != MeetingSearchDocument::transcript || !result.timestampMilliseconds)
                continue;
            hits[result.meetingID].insert(*result.timestampMilliseconds);
        }
    }

    // The list may have changed while the index answered.
    std::vector<MeetingListItem> matched;
    for (const auto& item : meetings()) {
        if (hits.count(item.id()) && (!within || within->count(item.id())))
            matched.push_back(item);
    }
    std::sort(matched.begin(), matched.end(), [&](const MeetingListItem& a, const MeetingListItem& b) {
        const auto aCount = hits[a.id()].size();
        const auto bCount = hits[b.id()].size();
        if (aCount != bCount)
            return aCount > bCount;
        if (a.metadata.startedAt != b.metadata.startedAt)
            return a.metadata.startedAt > b.metadata.startedAt;
        return a.id().uuidString() < b.id().uuidString();
    });
    if (matched.size() > maximumAskCandidates)
        matched.resize(maximumAskCandidates);

    std::vector<AskContextBuilder::Candidate> candidates;
    for (const auto& item : matched) {
        candidates.push_back(AskContextBuilder::Candidate{item.id(), item.metadata.title, item.metadata.startedAt,
                                                          transcriptSegments(item), hits[item.id()]});
    }
    return candidates;
}

} // namespace lumivane
