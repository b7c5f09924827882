#pragma once

#include "core/KeepOnDevice/KeepOnDeviceWords.h"
#include "core/Models/MeetingMetadata.h"

#include <optional>
#include <string>

namespace lumivane {

// Where a meeting's note was written, and whether the meeting stays on the device.
struct NoteWrittenWhere {
    enum class Case { yourKey, keptOnThisDevice, keptOnYourDevices, writtenOnThisDevice, highlightsOnly };

    Case which = Case::highlightsOnly;
    std::optional<std::string> provider;  // for yourKey

    static NoteWrittenWhere of(bool keepOnDevice, bool syncOn, const std::optional<std::string>& keyProvider,
                               std::optional<NoteWriterKind> noteWriter);
    static NoteWrittenWhere of(bool keepOnDevice, bool syncOn, bool keyWroteNote,
                               const std::optional<std::string>& keyProvider,
                               std::optional<NoteWriterKind> noteWriter);

    std::string text(KeepDevice device) const;
    std::string systemImage(KeepDevice device) const;
    bool isKept() const { return which == Case::keptOnThisDevice || which == Case::keptOnYourDevices; }
    bool operator==(const NoteWrittenWhere& other) const {
        return which == other.which && (which != Case::yourKey || provider == other.provider);
    }
};

struct KeepChipFace {
    std::string systemImage;
    std::string text;
    bool isKept = false;

    static KeepChipFace of(const NoteWrittenWhere& where, bool hasNote, KeepDevice device);
    bool operator==(const KeepChipFace&) const = default;
};

} // namespace lumivane
