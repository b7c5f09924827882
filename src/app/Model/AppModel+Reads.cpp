#include "app/Model/LumivaneAppModel.h"
#include "core/Transcription/SpeakerBleedFilter.h"
#include "core/Transcription/TranscriptMerger.h"
#include "core/Transcription/TranscriptNonSpeech.h"

#include <system_error>

namespace lumivane {

std::optional<std::string> LumivaneAppModel::rawNotesText(const MeetingListItem& item) {
    if (!item.metadata.requirements.empty())
        return std::nullopt;
    if (auto open = noteDocuments().openDocumentMarkdown(item.id()))
        return open;
    const auto file = item.artifacts.rawNotes();
    std::error_code error;
    const auto status = std::filesystem::symlink_status(file, error);
    if (error || !std::filesystem::is_regular_file(status))
        return std::string();
    if (!store)
        return std::nullopt;
    try {
        return store->loadText(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool LumivaneAppModel::openMeetingFromNotification(const Uuid& meetingID) {
    const auto& list = meetings();
    if (std::none_of(list.begin(), list.end(),
                     [&](const MeetingListItem& item) { return item.id() == meetingID; }))
        return false;
    selectedMeetingID.set(meetingID);
    return true;
}

} // namespace lumivane

namespace lumivane {

std::vector<TranscriptSegment> LumivaneAppModel::rawTranscriptSegments(const MeetingListItem& item) {
    if (liveMeetingTranscriber && activeMeetingID() == item.id())
        return liveMeetingTranscriber->segments;
    if (!store)
        return {};
    std::error_code error;
    if (!std::filesystem::exists(item.artifacts.transcript(), error))
        return {};
    try {
        return TranscriptNonSpeech::speechSegments(store->loadTranscript(item.artifacts));
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<TranscriptSegment> LumivaneAppModel::transcriptSegments(const MeetingListItem& item) {
    auto layer = services_.words->book().layer(item.metadata);
    if (store)
        layer = layer.withLineEdits(services_.meetingEdits->entry(item, *store));
    return layer.segments(rawTranscriptSegments(item));
}

std::map<AudioChannel, std::int64_t> LumivaneAppModel::liveFinalizedMarks() const {
    auto marks = liveFinalizedBeforePart;
    if (!liveMeetingTranscriber)
        return marks;
    for (const auto& [channel, finalized] : liveMeetingTranscriber->finalizedMilliseconds) {
        const std::int64_t mark = livePartOffset + finalized;
        auto [slot, inserted] = marks.emplace(channel, mark);
        if (!inserted && slot->second < mark)
            slot->second = mark;
    }
    return marks;
}

namespace {

std::int64_t markOf(const std::map<AudioChannel, std::int64_t>& marks, AudioChannel channel) {
    const auto mark = marks.find(channel);
    return mark == marks.end() ? 0 : mark->second;
}

constexpr std::int64_t heardWindowMilliseconds = 4000;

// The microphone lines that are not the call's audio heard through the microphone.
std::vector<LiveTailLine> microphoneLinesHeard(const std::vector<LiveTailLine>& microphone,
                                               const std::vector<LiveTailLine>& system) {
    std::vector<LiveTailLine> kept;
    for (const auto& line : microphone) {
        std::string nearby;
        for (const auto& call : system) {
            const bool overlaps = call.startMilliseconds - heardWindowMilliseconds <=
                                      line.endMilliseconds + heardWindowMilliseconds &&
                                  line.startMilliseconds - heardWindowMilliseconds <=
                                      call.endMilliseconds + heardWindowMilliseconds;
            if (!overlaps)
                continue;
            if (!nearby.empty())
                nearby += ' ';
            nearby += call.text;
        }
        if (nearby.empty()) {
            kept.push_back(line);
            continue;
        }
        TranscriptSegment spoken{line.startMilliseconds, line.endMilliseconds, AudioChannel::microphone, "", line.text};
        TranscriptSegment heard{line.startMilliseconds, line.endMilliseconds, AudioChannel::system, "", nearby};
        if (!SpeakerBleedFilter::removeBleed({spoken}, {heard}).empty())
            kept.push_back(line);
    }
    return kept;
}

} // namespace

std::vector<TranscriptSegment> LumivaneAppModel::liveAskableSegments() const {
    const auto marks = liveFinalizedMarks();
    const auto system = services_.liveSystemTranscription->lines(markOf(marks, AudioChannel::system));
    const auto microphone = microphoneLinesHeard(
        services_.liveTranscription->lines(markOf(marks, AudioChannel::microphone)), system);
    std::vector<TranscriptSegment> tail;
    auto add = [&](const std::vector<LiveTailLine>& lines, AudioChannel channel) {
        for (const auto& line : lines) {
            if (!line.text.empty())
                tail.push_back(TranscriptSegment{line.startMilliseconds, line.endMilliseconds, channel, "", line.text});
        }
    };
    add(microphone, AudioChannel::microphone);
    add(system, AudioChannel::system);
    return TranscriptMerger::merge({liveTranscriptSegments(), tail});
}

void LumivaneAppModel::schedulePeopleRebuild() {
    // The people pages replace any pending rebuild by one a moment later.
    services_.upkeep->schedulePeopleRebuild();
}

} // namespace lumivane
