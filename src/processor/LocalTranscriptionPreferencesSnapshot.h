#pragma once

#include "core/Transcription/WhisperCLITranscriber.h"
#include "core/Words/WordFix.h"
#include "core/base/Uuid.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumivane {

enum class LocalTranscriptionEngine { apple, whisper };

// A transcription setting that cannot be used as configured; names the setting ("Whisper executable",
// "Whisper model").
class LocalTranscriptionPreferencesError : public std::runtime_error {
public:
    explicit LocalTranscriptionPreferencesError(std::string setting);
    const std::string& setting() const { return setting_; }

private:
    std::string setting_;
};

// Which whisper model a language is transcribed with, or that it needs a multilingual model and only an
// English one is configured.
struct WhisperModelResolution {
    enum class Kind { use, noMultilingualModel };
    Kind kind = Kind::use;
    std::filesystem::path model;
};

// The settings one processing run is made with, copied when the run starts.
struct LocalTranscriptionPreferencesSnapshot {
    LocalTranscriptionEngine engine = LocalTranscriptionEngine::apple;
    std::string language = "auto";
    std::vector<WordFix> wordFixes;
    std::optional<Uuid> wordsFolderID;
    std::string noteWritingModeRaw = "onDevice";
    std::optional<std::string> writerProfile;
    std::optional<std::string> noteLanguage;
    bool retainAudioForever = false;
    std::string whisperExecutablePath;
    std::string whisperModelPath;
    double whisperTimeoutSeconds = 1800;

    // A copy for one meeting: its folder's word fixes and its language when that is a clean language code.
    LocalTranscriptionPreferencesSnapshot scoped(const std::optional<Uuid>& folderID,
                                                 const std::optional<std::string>& language) const;

    // An English-only model (".en." in its name) cannot transcribe another language.
    WhisperModelResolution whisperModelResolution() const;
    // Throws LocalTranscriptionPreferencesError when the executable or the model is not an absolute path to
    // a usable file.
    WhisperCLIConfiguration whisperConfiguration() const;
};

} // namespace lumivane
