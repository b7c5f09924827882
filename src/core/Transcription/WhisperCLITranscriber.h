#pragma once

#include "core/Transcription/SpeechActivityGate.h"
#include "core/Transcription/Transcriber.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumivane {

// Settings of the whisper engine: the user's tool and model, the language code passed unchanged, the
// time-out of one tool run, the vocabulary hint and the speech gate's thresholds.
struct WhisperCLIConfiguration {
    WhisperCLIConfiguration(std::filesystem::path executable, std::filesystem::path model, std::string language,
                            double timeoutSeconds, std::optional<std::string> vocabularyHint, SpeechActivityGate gate);

    std::filesystem::path executable;
    std::filesystem::path model;
    std::string language;
    double timeoutSeconds;
    std::optional<std::string> vocabularyHint;
    SpeechActivityGate gate;
};

// Runs a whisper.cpp-compatible command-line tool over the speech regions of one channel file.
class WhisperCLITranscriber final : public Transcriber {
public:
    explicit WhisperCLITranscriber(WhisperCLIConfiguration configuration) : configuration_(std::move(configuration)) {}

    std::vector<TranscriptSegment> transcribe(const std::filesystem::path& audio, AudioChannel channel,
                                              const RunContext& context) override;

    const WhisperCLIConfiguration& configuration() const { return configuration_; }

    // The version-dependent options the tool's help lists, then the prompt.
    static std::vector<std::string> decodingArguments(const std::set<std::string>& capabilities,
                                                      const std::optional<std::string>& vocabularyHint);
    static int estimatedPromptTokens(std::string_view prompt);
    // True when the tool's error output shows a GPU buffer allocation failure (Metal, CUDA or Vulkan).
    static bool shouldRetryWithoutGPU(std::string_view diagnostics);

    // One tool input: an audio file and where it sits on the channel's timeline.
    struct Excerpt {
        std::filesystem::path audio;
        int64_t offsetMilliseconds = 0;
        std::optional<int64_t> endMilliseconds; // absent for the whole channel file
    };
    // A segment of an excerpt moved onto the channel's timeline and clamped to the excerpt's end.
    static TranscriptSegment shifted(const TranscriptSegment& segment, const Excerpt& excerpt);

    static constexpr std::size_t batchSize = 48;

private:
    std::optional<std::string> trimmedVocabularyHint() const;
    void validateInputs(const std::filesystem::path& audio) const;
    std::vector<TranscriptSegment> transcribeExcerpts(const std::vector<Excerpt>& excerpts, AudioChannel channel,
                                                      const std::set<std::string>& capabilities,
                                                      const std::filesystem::path& workFolder, std::stop_token stop) const;

    struct RunResult {
        int32_t status;
        std::string diagnostics;
    };
    RunResult runWhisper(const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& inputs,
                         const std::set<std::string>& capabilities, bool disableGPU, std::stop_token stop) const;

    WhisperCLIConfiguration configuration_;
};

} // namespace lumivane
