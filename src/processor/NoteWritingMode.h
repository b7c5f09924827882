#pragma once

#include <optional>
#include <string_view>

namespace lumivane {

// How the user chose to have notes written: by the on-device model, by an AI provider with the user's
// own key, or neither (the offline extractive note only).
enum class NoteWritingMode { onDevice, apiKey, neither };

std::string_view rawValue(NoteWritingMode mode);
std::optional<NoteWritingMode> noteWritingModeFromRaw(std::string_view raw);

// Whether a processing run should try the on-device writer before anything else.
bool shouldAttemptOnDeviceWriter(NoteWritingMode mode, bool autoEnhancementWillRun);

} // namespace lumivane
