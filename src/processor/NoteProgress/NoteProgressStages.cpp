#include "processor/NoteProgress/NoteProgressStages.h"

#include "core/Localization/LocalizedFormat.h"
#include "core/Localization/Localization.h"

#include <algorithm>
#include <cmath>

namespace lumivane {

int rawValue(NoteProgressStage stage) { return static_cast<int>(stage); }

std::optional<NoteProgressStage> noteProgressStageFromRaw(int raw) {
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<NoteProgressStage>(raw);
}

double weight(NoteProgressStage stage) {
    switch (stage) {
    case NoteProgressStage::finishingAudio: return 0.1;
    case NoteProgressStage::transcript: return 0.3;
    case NoteProgressStage::speakers: return 0.1;
    case NoteProgressStage::writing: return 0.5;
    }
    return 0;
}

const NoteProgressPlan& NoteProgressPlan::full() {
    static const NoteProgressPlan plan{{allNoteProgressStages.begin(), allNoteProgressStages.end()}};
    return plan;
}

const NoteProgressPlan& NoteProgressPlan::writingOnly() {
    static const NoteProgressPlan plan{{NoteProgressStage::writing}};
    return plan;
}

NoteProgressPlan NoteProgressPlan::make(bool hasTranscript, bool namesSpeakers, bool afterStop) {
    NoteProgressPlan plan;
    if (afterStop) plan.stages.push_back(NoteProgressStage::finishingAudio);
    if (!hasTranscript) plan.stages.push_back(NoteProgressStage::transcript);
    if (namesSpeakers) plan.stages.push_back(NoteProgressStage::speakers);
    plan.stages.push_back(NoteProgressStage::writing);
    return plan;
}

double NoteProgressPlan::total() const {
    double sum = 0;
    for (const auto stage : stages) sum += weight(stage);
    return sum;
}

double NoteProgressPlan::start(NoteProgressStage stage) const {
    const auto whole = total();
    if (!(whole > 0)) return 0;
    double before = 0;
    for (const auto candidate : stages)
        if (rawValue(candidate) < rawValue(stage)) before += weight(candidate);
    return before / whole;
}

double NoteProgressPlan::width(NoteProgressStage stage) const {
    const auto whole = total();
    if (!(whole > 0) || std::find(stages.begin(), stages.end(), stage) == stages.end()) return 0;
    return weight(stage) / whole;
}

double unitClamp(double value) {
    if (std::isfinite(value) && value > 0) return std::min(value, 1.0);
    return 0;
}

namespace {
double clampedFraction(double value) {
    if (std::isnan(value)) return 0;
    return std::clamp(value, 0.0, 1.0);
}
} // namespace

std::optional<NoteProgressSnapshot> fallbackSnapshot(const SavedNotePlaceholderState& state) {
    const auto& full = NoteProgressPlan::full();
    if (const auto* transcribing = std::get_if<SavedNotePlaceholderState::Transcribing>(&state.value)) {
        const auto fraction = full.start(NoteProgressStage::transcript) +
                              full.width(NoteProgressStage::transcript) * unitClamp(transcribing->fraction.value_or(0));
        return NoteProgressSnapshot{NoteProgressStage::transcript, clampedFraction(fraction), std::nullopt, false};
    }
    if (const auto* writing = std::get_if<SavedNotePlaceholderState::Writing>(&state.value)) {
        std::optional<std::pair<int, int>> steps;
        if (writing->step && writing->total) steps = std::pair{*writing->step, *writing->total};
        const auto share = NoteProgressTiming::writing(0, std::nullopt, steps);
        const auto fraction = full.start(NoteProgressStage::writing) + full.width(NoteProgressStage::writing) * unitClamp(share);
        return NoteProgressSnapshot{NoteProgressStage::writing, clampedFraction(fraction), std::nullopt, false};
    }
    return std::nullopt;
}

double NoteProgressTiming::writing(double elapsed, std::optional<double> estimate, std::optional<std::pair<int, int>> steps) {
    double base = 0;
    if (!estimate) {
        const double e = std::isnan(elapsed) || elapsed < 0 ? 0 : elapsed;
        base = 0.95 * (1 - std::exp(-3 * e / 40));
    } else if (*estimate > 0) {
        double r = elapsed / *estimate;
        if (std::isnan(r) || r < 0) r = 0;
        r = std::min(r, 1.0);
        base = 0.95 * r * (2 - r);
    }
    if (steps && steps->second >= 1) {
        const int total = steps->second;
        const int done = steps->first - 1 > 0 ? std::min(steps->first - 1, total) : 0;
        const double lower = done * 0.95 / total;
        const double upper = std::min(done + 1, total) * 0.95 / total;
        return std::min(std::max(base, lower), upper);
    }
    return base;
}

std::optional<std::string> NoteProgressCopy::amount(long long seconds) {
    if (seconds < 1) return std::nullopt;
    if (seconds <= 7) return L("a few seconds");
    if (seconds <= 52) return LFormat("about %lld seconds", {static_cast<long long>(std::llround(seconds / 5.0)) * 5});
    if (seconds <= 89) return L("about a minute");
    return LFormat("about %lld minutes", {static_cast<long long>(std::llround(seconds / 60.0))});
}

} // namespace lumivane
