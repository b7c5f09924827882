#include "app/LumivaneApp/MenuBarLabel.h"

#include "app/Model/AppText.h"
#include "core/Localization/Localization.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lumivane {

namespace {

std::int64_t wholeMinutes(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return static_cast<std::int64_t>((std::min(seconds, 3596400.0) + 0.01) / 60.0);
}

MenuBarGlyphState processingGlyph(const std::optional<NoteProgressStage>& stage) {
    if (!stage)
        return MenuBarGlyphState::processing;
    switch (*stage) {
    case NoteProgressStage::finishingAudio:
        return MenuBarGlyphState::processing;
    case NoteProgressStage::transcript:
        return MenuBarGlyphState::processingTranscript;
    case NoteProgressStage::speakers:
        return MenuBarGlyphState::processingSpeakers;
    case NoteProgressStage::writing:
        return MenuBarGlyphState::processingWriting;
    }
    return MenuBarGlyphState::processing;
}

} // namespace

std::string accessibilityLabel(MenuBarGlyphState state) {
    switch (state) {
    case MenuBarGlyphState::idle:
        return "Lumivane";
    case MenuBarGlyphState::recording:
        return appText("Lumivane is transcribing");
    case MenuBarGlyphState::paused:
        return appText("Lumivane transcribing paused");
    case MenuBarGlyphState::processing:
        return appText("Lumivane is finishing the audio");
    case MenuBarGlyphState::processingTranscript:
        return appText("Lumivane is finishing the transcript");
    case MenuBarGlyphState::processingSpeakers:
        return appText("Lumivane is naming the speakers");
    case MenuBarGlyphState::processingWriting:
        return appText("Lumivane is writing your note");
    }
    return "Lumivane";
}

std::string narrowRunningTime(double seconds) {
    const auto minutes = wholeMinutes(seconds);
    if (minutes < 1)
        return "<1m";
    if (minutes <= 59)
        return std::to_string(minutes) + "m";
    const auto hours = minutes / 60;
    const auto rest = minutes % 60;
    if (rest == 0)
        return std::to_string(hours) + "h";
    char text[32];
    std::snprintf(text, sizeof text, "%lldh %02lld", static_cast<long long>(hours), static_cast<long long>(rest));
    return text;
}

std::string spokenRunningTime(double seconds) {
    const auto minutes = wholeMinutes(seconds);
    if (minutes < 1)
        return appText("less than a minute");
    const auto hours = minutes / 60;
    const auto rest = minutes % 60;
    auto count = [](std::int64_t n, const char* one, const char* many) {
        return n == 1 ? formatLocalized(appText(one), {std::to_string(n)}) : formatLocalized(appText(many), {std::to_string(n)});
    };
    if (hours == 0)
        return count(rest, "%lld minute", "%lld minutes");
    if (rest == 0)
        return count(hours, "%lld hour", "%lld hours");
    return count(hours, "%lld hour", "%lld hours") + " " + count(rest, "%lld minute", "%lld minutes");
}

MenuBarLabelView menuBarLabel(const MenuBarLabelInputs& inputs) {
    const auto processing =
        inputs.processingMeetingID ? processingGlyph(inputs.processingStage) : MenuBarGlyphState::processing;
    MenuBarLabelView view;
    using Case = RecordingPhase::Case;
    const auto kind = inputs.phase.kind();
    switch (kind) {
    case Case::preparing:
    case Case::recording:
        view.glyph = MenuBarGlyphState::recording;
        break;
    case Case::paused:
        view.glyph = MenuBarGlyphState::paused;
        break;
    case Case::stopping:
        view.glyph = processing;
        break;
    case Case::idle:
    case Case::stopFailed:
    case Case::failed:
        view.glyph = inputs.processingMeetingID ? processing : MenuBarGlyphState::idle;
        break;
    }
    const std::string spokenState = accessibilityLabel(view.glyph);
    view.accessibilityLabel = spokenState;
    if (!inputs.showNextMeetingInMenuBar)
        return view;

    const bool hasClock = (kind == Case::recording || kind == Case::paused) && inputs.recordingStartedAt;
    if (hasClock) {
        const Instant end = inputs.pausedAt.value_or(inputs.currentMinute);
        const double elapsed = std::max(0.0, end - *inputs.recordingStartedAt);
        view.text = narrowRunningTime(elapsed);
        view.accessibilityLabel = spokenState + ". " + spokenRunningTime(elapsed);
        return view;
    }
    if (kind != Case::idle && kind != Case::failed)
        return view;
    if (inputs.nextMeetingText && !inputs.nextMeetingText->empty()) {
        view.text = *inputs.nextMeetingText;
        view.accessibilityLabel = spokenState + ". " + *inputs.nextMeetingText;
    }
    return view;
}

double secondsToNextRecordingMark(Instant startedAt, Instant now) {
    const double elapsed = std::max(0.0, now - startedAt);
    const double next = (std::floor(elapsed / 60.0) + 1.0) * 60.0;
    return next - elapsed + 0.05;
}

} // namespace lumivane
