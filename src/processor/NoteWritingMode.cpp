#include "processor/NoteWritingMode.h"

namespace lumivane {

std::string_view rawValue(NoteWritingMode mode) {
    switch (mode) {
    case NoteWritingMode::onDevice: return "onDevice";
    case NoteWritingMode::apiKey: return "apiKey";
    case NoteWritingMode::neither: return "neither";
    }
    return "onDevice";
}

std::optional<NoteWritingMode> noteWritingModeFromRaw(std::string_view raw) {
    for (const auto mode : {NoteWritingMode::onDevice, NoteWritingMode::apiKey, NoteWritingMode::neither})
        if (rawValue(mode) == raw) return mode;
    return std::nullopt;
}

bool shouldAttemptOnDeviceWriter(NoteWritingMode mode, bool autoEnhancementWillRun) {
    switch (mode) {
    case NoteWritingMode::onDevice: return true;
    case NoteWritingMode::apiKey: return !autoEnhancementWillRun;
    case NoteWritingMode::neither: return false;
    }
    return true;
}

} // namespace lumivane
