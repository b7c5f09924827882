#pragma once

#include "core/Models/MeetingCalendarEvent.h"
#include "core/Models/MeetingMetadata.h"

#include <optional>
#include <string>
#include <variant>

namespace lumivane {

// What a new meeting recording starts with.
struct RecordingStartRequest {
    std::string title;
    std::string templateID;
    MeetingCaptureMode captureMode = MeetingCaptureMode::conversation;
    std::optional<Uuid> folderID;
    bool startedFromCalendar = false;
    std::optional<MeetingCalendarEvent> calendarEvent;
    std::optional<Uuid> turningNoteID;
    bool keepOnThisMac = false;
    bool templateIsExplicit = false;
    std::optional<std::string> calendarTemplateID;

    bool operator==(const RecordingStartRequest&) const = default;
};

// A recording that waits to start: a new meeting, or a further part of a saved one.
struct PendingRecording {
    struct NewMeeting {
        RecordingStartRequest request;
        bool operator==(const NewMeeting&) const = default;
    };
    struct NextPart {
        Uuid meetingID;
        bool operator==(const NextPart&) const = default;
    };

    std::variant<NewMeeting, NextPart> value;

    static PendingRecording newMeeting(RecordingStartRequest request) {
        return {NewMeeting{std::move(request)}};
    }
    static PendingRecording nextPart(Uuid meetingID) { return {NextPart{meetingID}}; }

    bool operator==(const PendingRecording&) const = default;
};

// The options of a start that begins at once.
struct InstantStart {
    std::optional<std::string> title;
    bool fromCalendar = false;
    std::optional<MeetingCalendarEvent> calendarEvent;

    static const InstantStart& plain() {
        static const InstantStart value;
        return value;
    }

    bool operator==(const InstantStart&) const = default;
};

} // namespace lumivane
