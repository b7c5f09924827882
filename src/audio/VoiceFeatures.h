#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <vector>

namespace lumivane {

// Settings of the voice splitter; the defaults are what the application uses.
struct VoiceSplitOptions {
    double sampleRate = 16000;
    int frameLength = 400;
    int frameHop = 160;
    int melBands = 40;
    int coefficients = 20;
    int windowFrames = 300;
    int windowHopFrames = 150;
    double minimumVoicedShare = 0.35;
    int maximumSpeakers = 6;
    float minimumSilhouette = 0.1f;
    double minimumClusterShare = 0.07;
    int minimumClusterWindows = 4;
    int maximumClusteringWindows = 900;
    double bicPenalty = 2.0;

    bool operator==(const VoiceSplitOptions&) const = default;
};

// The voice splitter could not get audio samples out of the file.
class VoiceSplitError : public std::exception {
public:
    enum class Case { unreadableAudio };
    Case kind() const { return Case::unreadableAudio; }
    const char* what() const noexcept override { return "unreadableAudio"; }
    bool operator==(const VoiceSplitError&) const { return true; }
};

// Features of every analysed frame: a level in dB and `dimensions` cepstral values (frame-major).
struct VoiceFrames {
    std::vector<float> energies;
    std::vector<float> coefficients;
    int dimensions = 0;

    std::size_t count() const { return energies.size(); }
    const float* cepstrum(std::size_t frame) const { return coefficients.data() + frame * static_cast<std::size_t>(dimensions); }
};

// The 512-point real forward FFT in the packed form: re[k] + i·im[k] = 2·DFT[k] for k = 1…255, with
// re[0] = 2·DC and im[0] = 2·Nyquist.
void packedRealFFT512(const float* input, std::array<float, 256>& re, std::array<float, 256>& im);

// Streams mono samples into frame features: level, Hamming window, 512-point power spectrum, mel filter
// bank, log and DCT, coefficient 0 dropped. Only the features are kept.
class VoiceFeatureExtractor {
public:
    explicit VoiceFeatureExtractor(const VoiceSplitOptions& options = {});

    // Appends mono samples at the options' rate and analyses every complete frame.
    void append(const float* samples, std::size_t count);
    void append(const std::vector<float>& samples) { append(samples.data(), samples.size()); }

    const VoiceFrames& frames() const { return frames_; }
    const VoiceSplitOptions& options() const { return options_; }

    static std::vector<float> melFilterBank(int bands, int bins, double sampleRate);
    static std::vector<float> dctMatrix(int coefficients, int bands);
    static std::vector<float> hammingWindow(int length);

private:
    void process(const float* frame);

    VoiceSplitOptions options_;
    std::vector<float> pending_;
    VoiceFrames frames_;
    std::vector<float> window_;
    std::vector<float> melFilters_;
    std::vector<float> dct_;
};

// Reads an audio file as mono 32-bit float blocks at a given rate.
namespace VoiceAudioReader {
// Throws FFmpegError when the file cannot be opened, VoiceSplitError when it cannot be converted, and
// whatever the handler throws.
void read(const std::filesystem::path& url, double sampleRate, const std::function<void(std::vector<float>)>& chunk);
} // namespace VoiceAudioReader

} // namespace lumivane
