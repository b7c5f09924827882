#pragma once

#include "core/base/Instant.h"
#include "core/base/Uuid.h"
#include "processor/NoteProgress/NoteProgressStages.h"
#include "processor/NoteProgress/WritingEstimate.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumivane {

enum class NoteProgressOutcome { written, failed, cancelled };

// The per-meeting progress of note runs: turns a run's events into a smoothly moving bar with an
// estimate of the time left, and logs one timing line when a note is written. Main thread only.
class NoteProgressTracker {
public:
    struct Session {
        Uuid meetingID;
        NoteProgressPlan plan;
        NoteProgressStage stage = NoteProgressStage::finishingAudio;
        Instant stageStartedAt;
        std::optional<Instant> stopAt;
        Instant beganAt;
        bool processingBegun = false;
        std::optional<double> audioSeconds;
        std::optional<long long> words;
        NoteWritingRoute route;
        std::optional<double> estimate;
        std::optional<std::pair<int, int>> steps;
        std::optional<Instant> stepStartedAt;
        std::map<NoteProgressStage, Instant> enteredAt;
        std::optional<Instant> firstTokenAt;
        std::optional<std::pair<double, Instant>> transition;
    };

    NoteProgressTracker(WritingEstimateStore estimates, std::function<Instant()> clock,
                        std::function<void(const std::string&)> log);

    // Called after every change that alters what snapshot answers.
    void addObserver(std::function<void()> observer) { observers_.push_back(std::move(observer)); }

    void stopPressed(const Uuid& meetingID);
    void beginProcessing(const Uuid& meetingID, bool hasTranscript, std::optional<double> audioSeconds, NoteWritingRoute route);
    void enter(NoteProgressStage stage, const Uuid& meetingID, std::optional<long long> words);
    void steps(int step, int total, const Uuid& meetingID);
    void firstToken(const Uuid& meetingID);
    void modelCallFinished(double seconds, const Uuid& meetingID);
    void beginRewrite(const Uuid& meetingID, long long words, NoteWritingRoute route);
    void finish(const Uuid& meetingID, NoteProgressOutcome outcome);

    std::optional<NoteProgressSnapshot> snapshot(const Uuid& meetingID, bool reduceMotion,
                                                 std::optional<Instant> at = std::nullopt) const;
    bool isPinnedForRendering(const Uuid&) const { return false; }
    std::optional<double> failedFraction(const Uuid& meetingID) const;
    const Session* session(const Uuid& meetingID) const;

    static std::string timingLine(const Session& session, Instant doneAt);

private:
    double raw(const Session& session, Instant now) const;
    double displayed(const Session& session, Instant now) const;
    std::optional<double> callsLeftSeconds(const Session& session, Instant now) const;
    std::optional<double> estimateFromWords(const Session& session) const;
    void recordFinished(const Session& session, Instant doneAt);
    void announce() const;

    std::map<Uuid, Session> sessions_;
    std::map<Uuid, double> failedFractions_;
    WritingEstimateStore estimates_;
    std::function<Instant()> clock_;
    std::function<void(const std::string&)> log_;
    std::vector<std::function<void()>> observers_;
};

} // namespace lumivane
