#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace lumivane {

// What can go wrong running the whisper command-line tool, with the text the user sees.
class WhisperCLIError : public std::runtime_error {
public:
    enum class Case { executableNotFound, modelNotFound, audioNotFound, invalidTimeout, processFailed, timedOut, missingOutput };

    static WhisperCLIError executableNotFound(const std::filesystem::path& executable);
    static WhisperCLIError modelNotFound(const std::filesystem::path& model);
    static WhisperCLIError audioNotFound(const std::filesystem::path& audio);
    static WhisperCLIError invalidTimeout(double seconds);
    static WhisperCLIError processFailed(int32_t status, const std::string& diagnostics);
    static WhisperCLIError timedOut(double seconds);
    static WhisperCLIError missingOutput(const std::filesystem::path& output);

    Case errorCase() const { return case_; }
    const std::filesystem::path& path() const { return path_; }
    int32_t status() const { return status_; }
    const std::string& diagnostics() const { return diagnostics_; }
    double seconds() const { return seconds_; }

private:
    WhisperCLIError(Case value, const std::string& message) : std::runtime_error(message), case_(value) {}

    Case case_;
    std::filesystem::path path_;
    int32_t status_ = 0;
    std::string diagnostics_;
    double seconds_ = 0;
};

// The shortest decimal form that reads back as the same double, always with a fraction ("0.0", "-5.0",
// "inf", "nan").
std::string shortestDecimal(double value);

} // namespace lumivane
