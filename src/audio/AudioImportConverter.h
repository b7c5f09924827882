#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <set>
#include <stop_token>
#include <string>

namespace lumivane {

// Why an outside file could not be imported.
class AudioImportError : public std::exception {
public:
    enum class Case { unreadable, noAudio, cannotWrite };

    static AudioImportError unreadable(const std::string& name);
    static AudioImportError noAudio(const std::string& name);
    static AudioImportError cannotWrite();

    Case kind() const { return kind_; }
    const std::string& name() const { return name_; }
    const std::string& errorDescription() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    AudioImportError(Case kind, std::string name, std::string message)
        : kind_(kind), name_(std::move(name)), message_(std::move(message)) {}
    Case kind_;
    std::string name_;
    std::string message_;
};

// Turns outside audio or video files into the capture format: a canonical 16 kHz mono 16-bit WAV file.
// All audio streams of a source are mixed. The work is synchronous and may take a while: call it off the
// interface thread and stop it through the stop token.
namespace AudioImportConverter {

inline constexpr double sampleRate = 16000;

// Lower-case extensions without the dot: m4a mp3 wav aac caf mp4 mov m4v aif aiff flac.
const std::set<std::string>& supportedExtensions();

// The source's duration in seconds. Throws AudioImportError (noAudio, unreadable).
double duration(const std::filesystem::path& source);

// Converts `source` into `destination` (created owner-only; an existing file or link there is replaced,
// a folder is refused), reporting progress from 0 to 1 in steps of at least 0.01 and finally exactly 1.
// Returns the seconds written. On any failure the destination is removed. Throws AudioImportError, or
// CancellationError when `stop` is requested.
double convert(const std::filesystem::path& source, const std::filesystem::path& destination,
               const std::function<void(double)>& progress = nullptr, std::stop_token stop = {});

// The 44-byte header of an empty capture-format WAV file, written atomically.
void writeEmptyWave(const std::filesystem::path& destination);

} // namespace AudioImportConverter

} // namespace lumivane
