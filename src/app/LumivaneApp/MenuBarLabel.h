#pragma once

#include "app/Model/RecordingPhase.h"
#include "core/base/Instant.h"
#include "core/base/Uuid.h"
#include "processor/NoteProgress/NoteProgressStages.h"

#include <optional>
#include <string>

namespace lumivane {

// What the tray glyph shows.
enum class MenuBarGlyphState {
    idle,
    recording,
    paused,
    processing,
    processingTranscript,
    processingSpeakers,
    processingWriting
};

std::string accessibilityLabel(MenuBarGlyphState state);

// "<1m", "12m", "1h", "1h 05": the running time in whole minutes.
std::string narrowRunningTime(double seconds);
// "less than a minute", "12 minutes", "1 hour 5 minutes".
std::string spokenRunningTime(double seconds);

struct MenuBarLabelInputs {
    RecordingPhase phase = RecordingPhase::idle();
    std::optional<Uuid> processingMeetingID;
    // The stage of the processed meeting's progress snapshot, when there is one.
    std::optional<NoteProgressStage> processingStage;
    // The recording clock: when it started and, while paused, when it paused.
    std::optional<Instant> recordingStartedAt;
    std::optional<Instant> pausedAt;
    // The label's current time, moved once per recording minute.
    Instant currentMinute;
    bool showNextMeetingInMenuBar = false;
    // How soon the next calendar meeting starts, when one is coming.
    std::optional<std::string> nextMeetingText;
};

struct MenuBarLabelView {
    MenuBarGlyphState glyph = MenuBarGlyphState::idle;
    // Beside the glyph where the tray can show it; the tooltip otherwise.
    std::optional<std::string> text;
    std::string accessibilityLabel;
    bool operator==(const MenuBarLabelView&) const = default;
};

MenuBarLabelView menuBarLabel(const MenuBarLabelInputs& inputs);

// Seconds from `now` to the next whole minute of a recording that started at `startedAt`, plus 0.05.
double secondsToNextRecordingMark(Instant startedAt, Instant now);

} // namespace lumivane
