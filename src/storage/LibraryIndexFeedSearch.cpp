#include "storage/LibraryIndexFeed.h"

#include "core/Words/WordFixLayer.h"
#include "core/Words/WordFixSearch.h"

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

namespace lumivane {

namespace {

// Where a hit stands: two hits at the same place are one hit found twice. An absent time is a value
// of its own.
struct Place {
    Uuid meeting;
    MeetingSearchDocument document;
    std::optional<std::int64_t> time;

    bool operator==(const Place&) const = default;
};

struct PlaceHash {
    std::size_t operator()(const Place& place) const {
        std::size_t seed = std::hash<Uuid>{}(place.meeting);
        const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
        mix(static_cast<std::size_t>(place.document));
        mix(place.time ? std::hash<std::int64_t>{}(*place.time) : 0x51ed270b);
        mix(place.time.has_value());
        return seed;
    }
};

Place placeOf(const MeetingSearchResult& hit) { return {hit.meetingID, hit.document, hit.timestampMilliseconds}; }

// The order the index gives one query's hits: score, then meeting (as written, upper-case), then
// document (by raw value: written note, typed notes, transcript), then time with none as -1.
bool comesBefore(const MeetingSearchResult& a, const MeetingSearchResult& b) {
    if (a.score != b.score) return a.score < b.score;
    if (a.meetingID != b.meetingID) return a.meetingID.uuidString() < b.meetingID.uuidString();
    if (a.document != b.document) return rawValue(a.document) < rawValue(b.document);
    return a.timestampMilliseconds.value_or(-1) < b.timestampMilliseconds.value_or(-1);
}

std::string withoutMarkers(const std::string& snippet) {
    std::string plain;
    plain.reserve(snippet.size());
    for (char c : snippet) {
        if (c != '[' && c != ']') plain += c;
    }
    return plain;
}

// The snippet as the meeting's folder shows it. A marked snippet keeps its markers unless a fix
// changes it; the fixed text cannot say where the match stands any more, so it goes without them.
std::string fixedSnippet(const std::string& snippet, const WordFixLayer& layer) {
    const bool marked = snippet.find_first_of("[]") != std::string::npos;
    if (layer.isEmpty() || !marked) return layer.text(snippet);
    const std::string plain = withoutMarkers(snippet);
    std::string fixed = layer.text(plain);
    if (fixed == plain) return snippet;
    return fixed;
}

} // namespace

std::vector<MeetingSearchResult> LibraryIndexFeed::search(MeetingDatabase& database, const std::vector<WordFix>& fixes,
                                                          const MeetingFolders& folders, const std::string& query,
                                                          std::int64_t limit) {
    std::vector<std::vector<MeetingSearchResult>> lists;
    lists.push_back(database.search(query, limit));
    for (const std::string& alternate : WordFixSearch::alternateQueries(query, fixes, alternateQueryLimit)) {
        lists.push_back(database.search(alternate, limit));
    }
    std::vector<MeetingSearchResult> hits = mergedSearchResults(lists, static_cast<std::size_t>(limit));
    if (fixes.empty()) return hits;

    std::map<std::optional<Uuid>, WordFixLayer> layers;
    for (MeetingSearchResult& hit : hits) {
        std::optional<Uuid> folder;
        if (const auto found = folders.find(hit.meetingID); found != folders.end()) folder = found->second;
        auto layer = layers.find(folder);
        if (layer == layers.end()) layer = layers.emplace(folder, WordFixLayer(fixes, folder, {})).first;
        hit.snippet = fixedSnippet(hit.snippet, layer->second);
    }
    return hits;
}

std::vector<MeetingSearchResult> LibraryIndexFeed::mergedSearchResults(
    const std::vector<std::vector<MeetingSearchResult>>& lists, std::size_t limit) {
    if (lists.size() < 2) {
        if (lists.empty()) return {};
        const auto& only = lists.front();
        return {only.begin(), only.begin() + static_cast<std::ptrdiff_t>(std::min(limit, only.size()))};
    }

    std::vector<MeetingSearchResult> merged;
    std::unordered_map<Place, std::size_t, PlaceHash> slots;
    for (const auto& list : lists) {
        for (const MeetingSearchResult& hit : list) {
            const auto [slot, isNew] = slots.try_emplace(placeOf(hit), merged.size());
            if (isNew) {
                merged.push_back(hit);
            } else if (hit.score < merged[slot->second].score) {
                merged[slot->second] = hit;
            }
        }
    }
    std::stable_sort(merged.begin(), merged.end(), comesBefore);
    if (merged.size() > limit) merged.resize(limit);
    return merged;
}

} // namespace lumivane
