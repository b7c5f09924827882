#pragma once

#include "processor/NoteWritingMode.h"

#include <optional>
#include <string>

namespace lumivane {

// The short texts that explain the note-writing modes, for the first-run flow and Settings.
namespace NoteWritingModeCopy {

const std::string& onDeviceAvailable();
const std::string& onDeviceUnavailable();
const std::string& apiKeyFirstRun();
const std::string& neither();
const std::string& keepLater();

// The one-line detail under the mode picker, without a final full stop; none for the key mode.
std::optional<std::string> settingsDetail(NoteWritingMode mode, bool onDeviceWriterAvailable);
// The detail rule on a given text: one trailing full stop removed.
std::string withoutFinalStop(std::string text);

} // namespace NoteWritingModeCopy
} // namespace lumivane
