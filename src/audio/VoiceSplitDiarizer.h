#pragma once

#include "audio/VoiceFeatures.h"
#include "core/Speakers/SpeakerDiarizer.h"

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

namespace lumivane {

// The model-free speaker diarizer: cepstral voiceprints of well-voiced 3-second windows, spherical
// k-means with the number of voices chosen by silhouette, BIC merging of voices one Gaussian explains,
// then turns. Deterministic: the same audio always gives the same turns.
class VoiceSplitDiarizer : public SpeakerDiarizer {
public:
    using Options = VoiceSplitOptions;

    struct Voiceprint {
        std::int64_t frame = 0;
        std::vector<float> vector;
        bool operator==(const Voiceprint&) const = default;
    };
    using LabelledWindow = std::pair<std::int64_t, int>; // first frame, voice label

    explicit VoiceSplitDiarizer(Options options = {}) : options(options) {}

    Options options;

    // Reads the file on a lowered-priority worker thread and waits for its turns. Throws FFmpegError or
    // VoiceSplitError when the audio cannot be read, CancellationError when the run is stopped.
    std::vector<DiarizedTurn> diarize(const std::filesystem::path& audioURL, const RunContext& context) override;
    static std::vector<DiarizedTurn> diarize(const std::vector<float>& samples, const Options& options);

    static std::vector<DiarizedTurn> turns(const VoiceFrames& frames, const Options& options);
    static std::vector<Voiceprint> voiceprints(const VoiceFrames& frames, const Options& options);
    static float speechThreshold(const std::vector<float>& energies);
    static std::vector<Voiceprint> standardized(std::vector<Voiceprint> prints);
    static int nearest(const std::vector<float>& vector, const std::vector<std::vector<float>>& centroids);
    static std::pair<std::vector<std::vector<float>>, std::vector<int>> kMeans(const std::vector<std::vector<float>>& vectors,
                                                                                int k, int iterations);
    static std::vector<std::vector<float>> pruned(const std::vector<std::vector<float>>& centroids,
                                                  const std::vector<int>& labels,
                                                  const std::vector<std::vector<float>>& vectors, const Options& options);
    static float silhouette(const std::vector<std::vector<float>>& vectors, const std::vector<int>& labels);
    static std::vector<int> smoothed(const std::vector<int>& labels);
    static std::vector<int> clusterLabels(const std::vector<std::vector<float>>& vectors, const Options& options);
    static double logDeterminant(const std::vector<std::int64_t>& frameIndices, const VoiceFrames& frames, int dims);
    static std::vector<int> mergedSimilarVoices(std::vector<int> labels, const std::vector<Voiceprint>& windows,
                                                const VoiceFrames& frames, float threshold, const Options& options);
    static std::vector<DiarizedTurn> mergedTurns(const std::vector<LabelledWindow>& windows, const Options& options);
};

} // namespace lumivane
