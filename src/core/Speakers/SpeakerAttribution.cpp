#include "core/Speakers/SpeakerAttribution.h"

#include "core/Speakers/TranscriptSpeakerNames.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace lumivane {

namespace {

using Choice = SpeakerAttribution::TimelineChoice;

// Times come from files on disk; saturate rather than overflow on absurd values.
std::int64_t add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t subtract(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// The positive overlap of two intervals, else 0.
std::int64_t overlap(std::int64_t startA, std::int64_t endA, std::int64_t startB, std::int64_t endB) {
    return std::max<std::int64_t>(subtract(std::min(endA, endB), std::max(startA, startB)), 0);
}

// A line's length for coverage: below 2 ms counts as 1.
double coverageLength(const TranscriptSegment& line) {
    const std::int64_t length = subtract(line.endMilliseconds, line.startMilliseconds);
    return length < 2 ? 1.0 : static_cast<double>(length);
}

} // namespace

std::optional<Choice> SpeakerAttribution::timelineChoice(const TranscriptSegment& line,
                                                         const std::vector<SpeakerSpan>& spans,
                                                         const Options& options) {
    std::map<std::string, std::int64_t> totals;
    std::map<std::string, std::string> apps;
    for (const auto& span : spans) {
        const std::int64_t shared = overlap(subtract(span.startMilliseconds, options.leadMilliseconds),
                                            add(span.endMilliseconds, options.trailMilliseconds),
                                            line.startMilliseconds, line.endMilliseconds);
        if (shared <= 0)
            continue;
        totals[span.name] = add(totals[span.name], shared);
        apps.try_emplace(span.name, span.app);
    }
    if (totals.empty())
        return std::nullopt;

    std::vector<std::pair<std::string, std::int64_t>> ranked(totals.begin(), totals.end());
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    const auto& [bestName, best] = ranked.front();

    const double length = coverageLength(line);
    const double coverage = std::min(static_cast<double>(best), length) / length;
    if (coverage < options.minimumCoverage && best < options.minimumOverlapMilliseconds)
        return std::nullopt;

    std::vector<std::string> candidates;
    for (const auto& [name, total] : ranked) {
        if (static_cast<double>(total) >= options.crosstalkRatio * static_cast<double>(best))
            candidates.push_back(name);
    }
    if (candidates.size() == 1)
        return Choice::makeNamed(bestName, apps[bestName]);
    return Choice::makeCrosstalk(std::move(candidates));
}

std::optional<std::int64_t> SpeakerAttribution::dominantCluster(const TranscriptSegment& line,
                                                                const std::vector<DiarizedTurn>& turns,
                                                                const Options& options) {
    std::map<std::int64_t, std::int64_t> totals;
    for (const auto& turn : turns) {
        const std::int64_t shared = overlap(turn.startMilliseconds, turn.endMilliseconds,
                                            line.startMilliseconds, line.endMilliseconds);
        if (shared > 0)
            totals[turn.cluster] = add(totals[turn.cluster], shared);
    }
    if (totals.empty())
        return std::nullopt;
    // Map order visits smaller cluster numbers first, so ties go to them.
    auto best = totals.begin();
    for (auto it = totals.begin(); it != totals.end(); ++it) {
        if (it->second > best->second)
            best = it;
    }
    if (static_cast<double>(best->second) / coverageLength(line) >= options.minimumTurnCoverage)
        return best->first;
    return std::nullopt;
}

SpeakerAttribution::Result SpeakerAttribution::label(const TranscriptDocument& document,
                                                     MeetingCaptureMode captureMode,
                                                     const std::vector<SpeakerSpan>& timeline,
                                                     const std::vector<DiarizedTurn>& turns,
                                                     std::int64_t fromMilliseconds) {
    return label(document, captureMode, timeline, turns, fromMilliseconds, Options());
}

SpeakerAttribution::Result SpeakerAttribution::label(const TranscriptDocument& document,
                                                     MeetingCaptureMode captureMode,
                                                     const std::vector<SpeakerSpan>& timeline,
                                                     const std::vector<DiarizedTurn>& turns,
                                                     std::int64_t fromMilliseconds, const Options& options) {
    const bool inPerson = captureMode == MeetingCaptureMode::inPerson;
    const std::string_view generic = inPerson ? TranscriptSpeakerNames::room : TranscriptSpeakerNames::them;
    const auto& segments = document.segments;

    std::vector<std::size_t> eligible;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& line = segments[i];
        if (line.startMilliseconds >= fromMilliseconds && line.speaker == generic &&
            (inPerson || line.channel == AudioChannel::system)) {
            eligible.push_back(i);
        }
    }
    Result result{document, 0, 0, static_cast<std::int64_t>(eligible.size())};
    if (eligible.empty() || (timeline.empty() && turns.empty()))
        return result;

    const std::size_t count = eligible.size();
    struct Named {
        std::string name;
        std::string app;
    };
    std::vector<std::optional<Named>> named(count);
    std::vector<std::optional<std::vector<std::string>>> crosstalk(count);
    std::vector<std::optional<std::int64_t>> cluster(count);
    for (std::size_t k = 0; k < count; ++k) {
        const auto& line = segments[eligible[k]];
        if (const auto choice = timelineChoice(line, timeline, options)) {
            if (choice->kind == TimelineChoice::Kind::named) {
                named[k] = Named{choice->name, choice->app};
            } else {
                crosstalk[k] = choice->candidates;
            }
        }
        cluster[k] = dominantCluster(line, turns, options);
    }

    // How long each voice cluster was named each way by the app.
    std::map<std::int64_t, std::map<std::string, std::int64_t>> tallies;
    for (std::size_t k = 0; k < count; ++k) {
        if (!named[k] || !cluster[k])
            continue;
        const auto& line = segments[eligible[k]];
        auto& tally = tallies[*cluster[k]][named[k]->name];
        tally = add(tally, std::max<std::int64_t>(subtract(line.endMilliseconds, line.startMilliseconds), 0));
    }
    std::map<std::int64_t, std::string> clusterNames;
    for (const auto& [number, byName] : tallies) {
        std::int64_t sum = 0;
        const std::pair<const std::string, std::int64_t>* top = nullptr;
        for (const auto& entry : byName) {
            sum = add(sum, entry.second);
            if (top == nullptr || entry.second > top->second)
                top = &entry;
        }
        if (sum >= options.minimumClusterNamedMilliseconds &&
            static_cast<double>(top->second) >= options.clusterAgreement * static_cast<double>(sum)) {
            clusterNames[number] = top->first;
        }
    }
    const auto clusterName = [&](std::size_t k) -> const std::string* {
        if (!cluster[k])
            return nullptr;
        const auto found = clusterNames.find(*cluster[k]);
        return found == clusterNames.end() ? nullptr : &found->second;
    };

    // The app of each name, from the lines the timeline named directly; the first such line decides.
    std::map<std::string, std::string> appOfName;
    for (std::size_t k = 0; k < count; ++k) {
        if (named[k])
            appOfName.try_emplace(named[k]->name, named[k]->app);
    }

    for (std::size_t k = 0; k < count; ++k) {
        if (!crosstalk[k])
            continue;
        const auto& candidates = *crosstalk[k];
        if (const std::string* own = clusterName(k);
            own && std::find(candidates.begin(), candidates.end(), *own) != candidates.end()) {
            const auto app = appOfName.find(*own);
            named[k] = Named{*own, app == appOfName.end() ? std::string() : app->second};
        } else if (!candidates.empty()) {
            const auto first =
                std::find_if(timeline.begin(), timeline.end(), [&candidates](const SpeakerSpan& span) {
                    return span.name == candidates.front();
                });
            named[k] = Named{candidates.front(), first == timeline.end() ? std::string() : first->app};
        }
    }

    std::vector<std::optional<std::string>> finalName(count);
    std::vector<bool> fromApp(count, false);
    for (std::size_t k = 0; k < count; ++k) {
        if (!named[k])
            continue;
        finalName[k] = named[k]->name;
        fromApp[k] = true;
    }
    for (std::size_t k = 0; k < count; ++k) {
        if (finalName[k])
            continue;
        if (const std::string* own = clusterName(k)) {
            finalName[k] = *own;
            fromApp[k] = true;
        }
    }

    // Bridging, in order, so that a line bridged just before serves as the previous line of the next.
    for (std::size_t k = 1; k + 1 < count; ++k) {
        if (finalName[k] || !finalName[k - 1] || !fromApp[k - 1] || finalName[k + 1] != finalName[k - 1])
            continue;
        const std::string& candidate = *finalName[k - 1];
        const auto& previous = segments[eligible[k - 1]];
        const auto& line = segments[eligible[k]];
        const auto& next = segments[eligible[k + 1]];
        if (subtract(line.startMilliseconds, previous.endMilliseconds) > options.bridgeGapMilliseconds)
            continue;
        if (subtract(next.startMilliseconds, line.endMilliseconds) > options.bridgeGapMilliseconds)
            continue;
        if (const std::string* own = clusterName(k); own && *own != candidate)
            continue;
        finalName[k] = candidate;
        fromApp[k] = true;
    }

    // Numbered voices, only when the audio tells two or more apart.
    std::set<std::int64_t> distinctClusters;
    for (const auto& number : cluster) {
        if (number)
            distinctClusters.insert(*number);
    }
    if (distinctClusters.size() >= 2) {
        std::optional<std::int64_t> largest;
        for (const auto& segment : segments) {
            if (const auto number = TranscriptSpeakerNames::voiceNumber(segment.speaker)) {
                largest = largest ? std::max(*largest, *number) : *number;
            }
        }
        std::int64_t nextNumber = largest ? add(*largest, 1) : 1;
        std::map<std::int64_t, std::string> voiceNames;
        for (std::size_t k = 0; k < count; ++k) {
            if (finalName[k] || !cluster[k] || clusterName(k))
                continue;
            auto [slot, isNew] = voiceNames.try_emplace(*cluster[k]);
            if (isNew) {
                slot->second = std::string(TranscriptSpeakerNames::voicePrefix) + std::to_string(nextNumber);
                nextNumber = add(nextNumber, 1);
            }
            finalName[k] = slot->second;
        }
    }

    std::vector<TranscriptSegment> lines = segments;
    for (std::size_t k = 0; k < count; ++k) {
        if (!finalName[k])
            continue;
        const auto& line = segments[eligible[k]];
        lines[eligible[k]] = TranscriptSegment::make(line.startMilliseconds, line.endMilliseconds,
                                                     line.channel, *finalName[k], line.text);
    }

    std::vector<TranscriptSpeaker> speakers = document.speakers().value_or(std::vector<TranscriptSpeaker>{});
    for (std::size_t k = 0; k < count; ++k) {
        if (!finalName[k])
            continue;
        const std::string& name = *finalName[k];
        const bool known =
            std::any_of(speakers.begin(), speakers.end(),
                        [&name](const TranscriptSpeaker& speaker) { return speaker.name == name; });
        if (known)
            continue;
        TranscriptSpeaker speaker;
        speaker.name = name;
        if (fromApp[k]) {
            speaker.source = TranscriptSpeaker::Source::meetingApp;
            if (const auto app = appOfName.find(name); app != appOfName.end())
                speaker.app = app->second;
        } else {
            speaker.source = TranscriptSpeaker::Source::voice;
        }
        speakers.push_back(std::move(speaker));
    }

    for (std::size_t k = 0; k < count; ++k) {
        if (!finalName[k])
            continue;
        if (fromApp[k]) {
            ++result.namedFromApp;
        } else {
            ++result.namedFromVoice;
        }
    }
    std::optional<std::vector<TranscriptSpeaker>> stored;
    if (!speakers.empty())
        stored = std::move(speakers);
    result.document = TranscriptDocument(document.meetingID, std::move(lines), std::move(stored));
    return result;
}

} // namespace lumivane
