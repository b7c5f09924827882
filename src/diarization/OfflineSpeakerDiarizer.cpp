#include "diarization/OfflineSpeakerDiarizer.h"

#include "diarization/DiarizationModelFiles.h"
#include "diarization/OfflineSpeakerDiarizerError.h"

#include "core/concurrency/Cancellation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

namespace lumivane {

namespace {
void applyOfflineSwitch(const std::shared_ptr<DiarizationPackage::Engine>& engine) {
    static std::once_flag once;
    std::call_once(once, [&] { engine->setOfflineMode(); });
}
} // namespace

OfflineSpeakerDiarizer::OfflineSpeakerDiarizer(std::filesystem::path modelsDirectory,
                                               DiarizationPackage::ComputeUnits computeUnits,
                                               std::shared_ptr<DiarizationPackage::Engine> engine)
    : modelsDirectory_(std::move(modelsDirectory)), computeUnits_(computeUnits), engine_(std::move(engine)) {
    applyOfflineSwitch(engine_);
}

bool OfflineSpeakerDiarizer::networkDisabled(const std::shared_ptr<DiarizationPackage::Engine>& engine) {
    applyOfflineSwitch(engine);
    return engine->isOffline();
}

DiarizationPackage::Manager& OfflineSpeakerDiarizer::preparedManager() {
    std::lock_guard lock(preparation_);
    if (manager_) return *manager_;
    const auto missing = DiarizationModelFiles::missingItems(modelsDirectory_);
    if (!missing.empty()) throw OfflineSpeakerDiarizerError::modelsMissing(missing);
    const auto started = std::chrono::steady_clock::now();
    using DiarizationPackage::ComputeUnits;
    DiarizationPackage::ModelSet models;
    models.segmentation = engine_->loadModel(modelsDirectory_ / "Segmentation.mlmodelc", computeUnits_);
    models.filterBank = engine_->loadModel(modelsDirectory_ / "FBank.mlmodelc", ComputeUnits::cpuOnly);
    models.embedding = engine_->loadModel(modelsDirectory_ / "Embedding.mlmodelc", computeUnits_);
    models.pldaRho = engine_->loadModel(modelsDirectory_ / "PldaRho.mlmodelc", computeUnits_);
    models.psi = DiarizationModelFiles::pldaPsi(modelsDirectory_);
    models.loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    manager_ = engine_->makeManager(std::move(models));
    return *manager_;
}

std::vector<DiarizedTurn> OfflineSpeakerDiarizer::diarize(const std::filesystem::path& audioURL, const RunContext& context) {
    auto& manager = preparedManager();
    context.throwIfCancelled();
    std::vector<SpeakerSegment> segments;
    for (const auto& segment : manager.process(audioURL))
        segments.push_back({static_cast<double>(segment.startSeconds), static_cast<double>(segment.endSeconds), segment.speaker});
    return turns(segments);
}

std::vector<DiarizedTurn> OfflineSpeakerDiarizer::turns(const std::vector<SpeakerSegment>& input) {
    std::vector<SpeakerSegment> segments;
    for (const auto& segment : input) {
        // Non-finite times and times beyond the millisecond range do not come from a sound engine.
        if (!(segment.startSeconds < segment.endSeconds)) continue;
        if (!std::isfinite(segment.startSeconds) || !std::isfinite(segment.endSeconds)) continue;
        if (std::fabs(segment.endSeconds) > 9.0e15 || std::fabs(segment.startSeconds) > 9.0e15) continue;
        segments.push_back(segment);
    }
    std::stable_sort(segments.begin(), segments.end(),
                     [](const SpeakerSegment& a, const SpeakerSegment& b) { return a.startSeconds < b.startSeconds; });

    double total = 0;
    std::map<std::string, double> perSpeaker;
    for (const auto& segment : segments) {
        const double length = segment.endSeconds - segment.startSeconds;
        total += length;
        perSpeaker[segment.speaker] += length;
    }
    std::map<std::string, bool> minor;
    std::size_t minorCount = 0;
    for (const auto& [speaker, speech] : perSpeaker) {
        minor[speaker] = speech < 0.07 * total;
        if (minor[speaker]) ++minorCount;
    }
    if (minorCount < perSpeaker.size() && !segments.empty()) {
        const auto original = segments;
        for (auto& segment : segments) {
            if (!minor[segment.speaker]) continue;
            const SpeakerSegment* nearest = nullptr;
            double nearestGap = 0;
            for (const auto& other : original) {
                if (minor[other.speaker]) continue;
                const double gap = std::max(0.0, std::max(segment.startSeconds, other.startSeconds) -
                                                     std::min(segment.endSeconds, other.endSeconds));
                if (!nearest || gap < nearestGap) {
                    nearest = &other;
                    nearestGap = gap;
                }
            }
            if (nearest) segment.speaker = nearest->speaker;
        }
    }

    std::map<std::string, int64_t> clusters;
    std::vector<DiarizedTurn> turns;
    for (const auto& segment : segments) {
        const auto found = clusters.try_emplace(segment.speaker, static_cast<int64_t>(clusters.size())).first;
        const int64_t cluster = found->second;
        const auto start = static_cast<int64_t>(std::round(segment.startSeconds * 1000));
        const auto end = static_cast<int64_t>(std::round(segment.endSeconds * 1000));
        if (!turns.empty() && turns.back().cluster == cluster && turns.back().endMilliseconds >= start) {
            turns.back().endMilliseconds = std::max(turns.back().endMilliseconds, end);
        } else {
            turns.push_back({start, std::max(start, end), cluster});
        }
    }
    return turns;
}

} // namespace lumivane
