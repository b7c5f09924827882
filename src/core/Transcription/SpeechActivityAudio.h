#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace lumivane {

// Reading a channel file's loudness and cutting excerpts of it for the transcriber. Files are RIFF/WAVE
// with integer PCM (8 to 32 bits) or 32/64-bit float samples, as the capture and the audio import write
// them; anything else is unreadable.
struct SpeechActivityAudio {
    SpeechActivityAudio() = delete;

    struct Levels {
        std::vector<double> levels; // one per 10 ms frame, in dBFS, never below -160
        double sampleRate = 0;
        std::int64_t samplesPerFrame = 1;
        std::int64_t length = 0; // samples per channel

        // The first sample of a frame, at most the file's length.
        std::int64_t sample(std::int64_t frame) const;
        // A sample position as milliseconds, rounded half away from zero.
        std::int64_t milliseconds(std::int64_t sample) const;
    };

    // A half-open range of sample positions.
    struct SampleRange {
        std::int64_t lower = 0;
        std::int64_t upper = 0;
    };

    class Failure : public std::runtime_error {
    public:
        enum class Case { unreadable };
        explicit Failure(Case failureCase = Case::unreadable)
            : std::runtime_error("The audio file could not be read."), case_(failureCase) {}
        Case failureCase() const { return case_; }

    private:
        Case case_;
    };

    // Throws Failure for a file without samples or in a form it cannot read, FileError when it cannot open
    // it.
    static Levels levels(const std::filesystem::path& file);
    // Writes samples [lower, upper) of `source` to `destination` as 16-bit PCM WAV at the source's rate and
    // channel count. Throws Failure when the source ends before the range does; the destination then keeps
    // what was written.
    static void writeExcerpt(const std::filesystem::path& source, SampleRange samples,
                             const std::filesystem::path& destination);
};

} // namespace lumivane
