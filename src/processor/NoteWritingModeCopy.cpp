#include "processor/NoteWritingModeCopy.h"

#include "core/Localization/Localization.h"

namespace lumivane::NoteWritingModeCopy {

const std::string& onDeviceAvailable() {
    static const std::string text = L("Available. No key needed.");
    return text;
}

const std::string& onDeviceUnavailable() {
    static const std::string text = L("Requires the on-device model.");
    return text;
}

const std::string& apiKeyFirstRun() {
    static const std::string text = L("Add your key later in Settings.");
    return text;
}

const std::string& neither() {
    static const std::string text = L("Notes are local highlights from the transcript, with no writing step.");
    return text;
}

const std::string& keepLater() {
    static const std::string text = L("You can keep any meeting on this computer later, with one switch.");
    return text;
}

std::string withoutFinalStop(std::string text) {
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

std::optional<std::string> settingsDetail(NoteWritingMode mode, bool onDeviceWriterAvailable) {
    switch (mode) {
    case NoteWritingMode::onDevice: return withoutFinalStop(onDeviceWriterAvailable ? onDeviceAvailable() : onDeviceUnavailable());
    case NoteWritingMode::apiKey: return std::nullopt;
    case NoteWritingMode::neither: return withoutFinalStop(neither());
    }
    return std::nullopt;
}

} // namespace lumivane::NoteWritingModeCopy
