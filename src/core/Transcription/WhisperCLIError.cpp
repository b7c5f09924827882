#include "core/Transcription/WhisperCLIError.h"

#include <charconv>
#include <cmath>

namespace lumivane {

std::string shortestDecimal(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

WhisperCLIError WhisperCLIError::executableNotFound(const std::filesystem::path& executable) {
    WhisperCLIError e(Case::executableNotFound, "whisper-cli is not executable at " + executable.string() + ".");
    e.path_ = executable;
    return e;
}

WhisperCLIError WhisperCLIError::modelNotFound(const std::filesystem::path& model) {
    WhisperCLIError e(Case::modelNotFound, "The Whisper model was not found at " + model.string() + ".");
    e.path_ = model;
    return e;
}

WhisperCLIError WhisperCLIError::audioNotFound(const std::filesystem::path& audio) {
    WhisperCLIError e(Case::audioNotFound, "The audio file was not found at " + audio.string() + ".");
    e.path_ = audio;
    return e;
}

WhisperCLIError WhisperCLIError::invalidTimeout(double seconds) {
    WhisperCLIError e(Case::invalidTimeout,
                      "The whisper.cpp timeout must be positive and finite; received " + shortestDecimal(seconds) + ".");
    e.seconds_ = seconds;
    return e;
}

WhisperCLIError WhisperCLIError::processFailed(int32_t status, const std::string& diagnostics) {
    const auto head = "whisper-cli exited with status " + std::to_string(status);
    WhisperCLIError e(Case::processFailed, diagnostics.empty() ? head + "." : head + ": " + diagnostics);
    e.status_ = status;
    e.diagnostics_ = diagnostics;
    return e;
}

WhisperCLIError WhisperCLIError::timedOut(double seconds) {
    const double whole = std::trunc(seconds);
    const std::string text = std::isfinite(whole) && std::fabs(whole) < 9.2e18
                                 ? std::to_string(static_cast<long long>(whole))
                                 : shortestDecimal(whole);
    WhisperCLIError e(Case::timedOut, "whisper-cli exceeded its " + text + "-second timeout and was stopped.");
    e.seconds_ = seconds;
    return e;
}

WhisperCLIError WhisperCLIError::missingOutput(const std::filesystem::path& output) {
    WhisperCLIError e(Case::missingOutput, "whisper-cli completed without creating " + output.string() + ".");
    e.path_ = output;
    return e;
}

} // namespace lumivane
