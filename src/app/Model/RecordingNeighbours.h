#pragma once

// What a recording needs of the services around it that their own subsystems have not built yet: the
// live transcriber and note drafter, the silence watch, the template choice, the tell-people line, the
// prep questions and the hand-over to processing. Each has a null form, so a recording runs today with
// none of them; the owners swap in their real services through the model's recording fields.

#include "app/Model/MeetingListItem.h"
#include "app/Model/ModelNeighbours.h"
#include "core/Calendar/CalendarRule.h"
#include "core/Library/MeetingArtifacts.h"
#include "core/Models/AudioChannel.h"
#include "core/Models/MeetingMetadata.h"
#include "core/Models/TranscriptDocument.h"
#include "core/Models/MeetingCalendarEvent.h"
#include "core/base/Instant.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumivane {

// Where the main window takes the user when a capture permission is missing.
enum class CapturePermissionSetupRoute { microphone, callAudio };

// The two files one stretch of a recording is captured into.
struct ChannelFiles {
    std::filesystem::path mic;
    std::filesystem::path system;
    bool operator==(const ChannelFiles&) const = default;
};

// What a silence watch is made with.
struct SilenceWatchPlan {
    Uuid meetingID;
    std::vector<std::filesystem::path> chunkDirectories;
    double nudgeAfter = 600;
    double stopGrace = 300;
    Instant lastLoudAt;
    std::function<void()> onNudge;
    std::function<void(std::int64_t quietMinutes)> onStop;
};

// Watches the newest finished chunks of a recording for quiet: nudges, then ends the recording.
class SilenceWatcher {
public:
    SilenceWatcher() = default;
    explicit SilenceWatcher(SilenceWatchPlan plan) : plan(std::move(plan)) {}
    virtual ~SilenceWatcher() = default;
    virtual void start() {}
    // Stops watching and withdraws the quiet nudge of its meeting.
    virtual void stop() {}

    SilenceWatchPlan plan;
    // No nudge before this time.
    std::optional<Instant> snoozedUntil;
    // When the nudge went out; none lets a new one go.
    std::optional<Instant> nudgeSentAt;
};

// The template the automatic choice picked, and why.
enum class TemplateReason { series, folder, calendar, title, chosen };
struct TemplateChoice {
    std::string templateID;
    TemplateReason reason = TemplateReason::title;
};

// Lines of the live card that the recording itself puts up.
enum class LiveCardLine { upgradedToCall, callAudioNeeded };

// The services a recording talks to on its way; every answer has a harmless default.
class RecordingCompanions {
public:
    virtual ~RecordingCompanions() = default;

    // The automatic template choice for a new meeting (series, folder, calendar rule, title).
    virtual std::optional<TemplateChoice> chooseTemplate(const std::string& title,
                                                         const std::optional<std::string>& folderDefaultTemplateID,
                                                         const std::optional<std::string>& calendarTemplateID,
                                                         const std::optional<MeetingCalendarEvent>& event,
                                                         Instant at) {
        (void)title, (void)folderDefaultTemplateID, (void)calendarTemplateID, (void)event, (void)at;
        return std::nullopt;
    }
    // A new meeting in this folder is kept on this computer.
    virtual bool newMeetingIsKept(const std::optional<Uuid>& folderID) {
        (void)folderID;
        return false;
    }
    // Attendee addresses filled in from the people directory.
    virtual MeetingCalendarEvent completingAttendees(const MeetingCalendarEvent& event) { return event; }
    virtual void startPrepSession(const MeetingMetadata& record, const std::map<std::string, std::string>& answers) {
        (void)record, (void)answers;
    }

    // A live transcriber for this recording, or none when live transcription is off. `partAudio` is the
    // stretch's own files (a pause segment or a later part); `savesPartial` keeps a partial transcript.
    virtual std::shared_ptr<LiveMeetingTranscriber> makeLiveTranscriber(const MeetingMetadata& meeting,
                                                                        const MeetingArtifacts& artifacts,
                                                                        const std::optional<ChannelFiles>& partAudio,
                                                                        bool savesPartial) {
        (void)meeting, (void)artifacts, (void)partAudio, (void)savesPartial;
        return nullptr;
    }
    // The engine the live transcript would use, for the log line of a recording without one.
    virtual std::string liveTranscriptionEngine() { return "whisper"; }

    virtual std::shared_ptr<SilenceWatcher> makeSilenceWatcher(SilenceWatchPlan plan) {
        return std::make_shared<SilenceWatcher>(std::move(plan));
    }
    // The in-app words of the quiet nudge.
    virtual std::string silenceNudgeBody(std::int64_t minutes);
    // The system notification that a recording ended after quiet was saved.
    virtual void postMeetingSavedAfterQuiet(const Uuid& meetingID, std::optional<std::int64_t> quietMinutes) {
        (void)meetingID, (void)quietMinutes;
    }
    virtual void recordingEndedAfterSilence(const Uuid& meetingID, std::int64_t quietMinutes,
                                            const std::optional<Uuid>& openNoteID) {
        (void)meetingID, (void)quietMinutes, (void)openNoteID;
    }
    virtual void clearSilenceBanner() {}

    // The reminder to tell the others the call is transcribed.
    virtual void recordingBegan(MeetingCaptureMode mode) { (void)mode; }
    virtual void recordingEnded() {}
    virtual void clearLiveCard() {}
    virtual void showLiveCardLine(LiveCardLine line) { (void)line; }
    virtual std::optional<LiveCardLine> liveCardLine() { return std::nullopt; }

    // One line of the diagnostics log.
    virtual void diagnostics(const std::string& line, const std::string& category) { (void)line, (void)category; }
};

// What the recording lifecycle asks of processing that the processing runs do not answer themselves:
// which meetings launch resumes. Unset, launch resumes nothing.
struct ProcessingHandOver {
    // Launch: the meetings processing should take up (oldest first).
    std::function<std::vector<MeetingListItem>(const std::vector<MeetingListItem>&)> launchCandidates;
    // Meetings that arrived from another device, while library sync is attached (none otherwise).
    std::function<std::set<Uuid>()> remoteOriginMeetingIDs;
};

} // namespace lumivane
