#pragma once

#include "core/Speakers/SpeakerDiarizer.h"
#include "diarization/DiarizationPackage.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

namespace lumivane {

// Speaker diarization by the offline engine over the model folder. Preparation loads the models once
// per instance; a failed preparation is tried again on the next call. Used as the primary of the
// fallback diarizer, whose fallback is the voice-split diarizer.
class OfflineSpeakerDiarizer final : public SpeakerDiarizer {
public:
    OfflineSpeakerDiarizer(std::filesystem::path modelsDirectory, DiarizationPackage::ComputeUnits computeUnits,
                           std::shared_ptr<DiarizationPackage::Engine> engine = DiarizationPackage::systemEngine());

    const std::filesystem::path& modelsDirectory() const { return modelsDirectory_; }

    // Applies the engine's offline switch once per process and reports it.
    static bool networkDisabled(const std::shared_ptr<DiarizationPackage::Engine>& engine = DiarizationPackage::systemEngine());

    // Throws OfflineSpeakerDiarizerError, the engine's load or processing error, or CancellationError.
    std::vector<DiarizedTurn> diarize(const std::filesystem::path& audioURL, const RunContext& context) override;

    struct SpeakerSegment {
        double startSeconds = 0;
        double endSeconds = 0;
        std::string speaker;
    };
    // Drops empty spans, gives speakers under 7 % of the speech to the nearest major speaker, numbers
    // clusters by first appearance and joins touching spans of one cluster.
    static std::vector<DiarizedTurn> turns(const std::vector<SpeakerSegment>& segments);

private:
    DiarizationPackage::Manager& preparedManager();

    std::filesystem::path modelsDirectory_;
    DiarizationPackage::ComputeUnits computeUnits_;
    std::shared_ptr<DiarizationPackage::Engine> engine_;
    std::mutex preparation_;
    std::shared_ptr<DiarizationPackage::Manager> manager_;
};

} // namespace lumivane
