#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace lumivane {

// The stages of a note run, in the order a run goes through them.
enum class NoteProgressStage { finishingAudio = 0, transcript = 1, speakers = 2, writing = 3 };

inline constexpr std::array<NoteProgressStage, 4> allNoteProgressStages{
    NoteProgressStage::finishingAudio, NoteProgressStage::transcript, NoteProgressStage::speakers,
    NoteProgressStage::writing};

int rawValue(NoteProgressStage stage);
std::optional<NoteProgressStage> noteProgressStageFromRaw(int raw);
// The stage's share of a full bar: 0.1, 0.3, 0.1, 0.5.
double weight(NoteProgressStage stage);

// The stages one run goes through (ascending, no repeats) and where each sits on the bar.
struct NoteProgressPlan {
    std::vector<NoteProgressStage> stages;

    static const NoteProgressPlan& full();
    static const NoteProgressPlan& writingOnly();
    static NoteProgressPlan make(bool hasTranscript, bool namesSpeakers, bool afterStop);

    // Where the stage begins on the bar, also for a stage the plan does not hold.
    double start(NoteProgressStage stage) const;
    // The stage's share of the bar; 0 for a stage the plan does not hold.
    double width(NoteProgressStage stage) const;

    bool operator==(const NoteProgressPlan&) const = default;

private:
    double total() const;
};

// What a progress view draws for one meeting at one moment.
struct NoteProgressSnapshot {
    NoteProgressStage stage = NoteProgressStage::finishingAudio;
    double fraction = 0;
    std::optional<long long> secondsLeft;
    bool almostDone = false;

    bool operator==(const NoteProgressSnapshot&) const = default;
};

// What a saved meeting's page shows in place of a written note, as far as progress needs it.
struct SavedNotePlaceholderState {
    struct Transcribing {
        std::optional<double> fraction;
        std::optional<long long> secondsRemaining;
    };
    struct Writing {
        std::optional<int> step;
        std::optional<int> total;
    };
    // Every other state (failed, manual, write note, waiting, interrupted, live, awaiting keep, improving).
    struct Other {};
    std::variant<Transcribing, Writing, Other> value;
};

// A bar that stands in when no live tracking exists; on the full plan.
std::optional<NoteProgressSnapshot> fallbackSnapshot(const SavedNotePlaceholderState& state);

// A finite value above 0 capped at 1; anything else 0.
double unitClamp(double value);

namespace NoteProgressTiming {
// The share of the writing stage done, 0…0.95: eases with the estimate (or with time alone), never
// takes back a finished step and never runs past the step in work.
double writing(double elapsed, std::optional<double> estimate, std::optional<std::pair<int, int>> steps);
} // namespace NoteProgressTiming

namespace NoteProgressCopy {
// "a few seconds", "about 15 seconds", "about a minute", "about 3 minutes"; nothing below one second.
std::optional<std::string> amount(long long seconds);
} // namespace NoteProgressCopy

} // namespace lumivane
