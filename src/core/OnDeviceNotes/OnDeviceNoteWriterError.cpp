#include "core/OnDeviceNotes/OnDeviceNoteWriterError.h"

#include "core/Localization/Localization.h"

namespace lumivane {

std::string OnDeviceNoteWriterError::errorDescription(Case errorCase) {
    switch (errorCase) {
    case Case::unavailable: return L("On-device writing is not available on this computer.");
    case Case::emptyTranscript: return L("The transcript had no sentences to write from.");
    case Case::noChunkSucceeded: return L("Every chunk of this meeting was declined by the on-device model.");
    case Case::modelNotResponding:
        return L("The on-device model did not respond. Keep Lumivane open and try again.");
    }
    return {};
}

OnDeviceNoteWriterError::OnDeviceNoteWriterError(Case errorCase)
    : std::runtime_error(errorDescription(errorCase)), case_(errorCase) {}

} // namespace lumivane
