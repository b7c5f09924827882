#include "processor/LocalTranscriptionPreferencesSnapshot.h"

#include "core/Models/MeetingMetadata.h"
#include "core/Words/WordFixHints.h"

#include <unistd.h>

namespace lumivane {

LocalTranscriptionPreferencesError::LocalTranscriptionPreferencesError(std::string setting)
    : std::runtime_error(setting + " is not a usable absolute path."), setting_(std::move(setting)) {}

LocalTranscriptionPreferencesSnapshot LocalTranscriptionPreferencesSnapshot::scoped(
    const std::optional<Uuid>& folderID, const std::optional<std::string>& meetingLanguage) const {
    auto copy = *this;
    copy.wordsFolderID = folderID;
    if (const auto clean = MeetingMetadata::cleanLanguage(meetingLanguage)) copy.language = *clean;
    return copy;
}

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool isEnglish(const std::string& language) {
    return language == "en" || language.rfind("en-", 0) == 0 || language.rfind("en_", 0) == 0;
}

bool usableFile(const std::filesystem::path& path, bool executable) {
    std::error_code error;
    if (!path.is_absolute() || !std::filesystem::is_regular_file(path, error)) return false;
    return !executable || ::access(path.c_str(), X_OK) == 0;
}

} // namespace

WhisperModelResolution LocalTranscriptionPreferencesSnapshot::whisperModelResolution() const {
    const std::filesystem::path model = trimmed(whisperModelPath);
    if (model.is_absolute() && language != "auto" && !isEnglish(language) &&
        model.filename().string().find(".en.") != std::string::npos) {
        // Look beside the English model for a multilingual one of the same family.
        auto multilingual = model;
        auto name = model.filename().string();
        name.erase(name.find(".en."), 3);
        multilingual.replace_filename(name);
        if (usableFile(multilingual, false)) return {WhisperModelResolution::Kind::use, multilingual};
        return {WhisperModelResolution::Kind::noMultilingualModel, {}};
    }
    return {WhisperModelResolution::Kind::use, model};
}

WhisperCLIConfiguration LocalTranscriptionPreferencesSnapshot::whisperConfiguration() const {
    const std::filesystem::path executable = trimmed(whisperExecutablePath);
    if (!usableFile(executable, true)) throw LocalTranscriptionPreferencesError("Whisper executable");
    const auto resolution = whisperModelResolution();
    const auto model = resolution.kind == WhisperModelResolution::Kind::use ? resolution.model
                                                                            : std::filesystem::path(trimmed(whisperModelPath));
    if (!usableFile(model, false)) throw LocalTranscriptionPreferencesError("Whisper model");
    return WhisperCLIConfiguration(executable, model, language, whisperTimeoutSeconds,
                                   WordFixHints::whisperPrompt(wordFixes, wordsFolderID, {}), SpeechActivityGate{});
}

} // namespace lumivane
