#include "processor/NoteProgress/NoteProgressTracker.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>

namespace lumivane {

namespace {

constexpr double unclaimedStopSeconds = 45;
constexpr double easeSeconds = 0.6;

double grown(double seconds, double tau) { return 0.95 * (1 - std::exp(-3 * seconds / tau)); }

double clampedFraction(double value) { return std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0); }

} // namespace

NoteProgressTracker::NoteProgressTracker(WritingEstimateStore estimates, std::function<Instant()> clock,
                                         std::function<void(const std::string&)> log)
    : estimates_(estimates), clock_(std::move(clock)), log_(std::move(log)) {}

void NoteProgressTracker::announce() const {
    for (const auto& observer : observers_) observer();
}

const NoteProgressTracker::Session* NoteProgressTracker::session(const Uuid& meetingID) const {
    const auto found = sessions_.find(meetingID);
    return found == sessions_.end() ? nullptr : &found->second;
}

std::optional<double> NoteProgressTracker::failedFraction(const Uuid& meetingID) const {
    const auto found = failedFractions_.find(meetingID);
    if (found == failedFractions_.end()) return std::nullopt;
    return found->second;
}

double NoteProgressTracker::raw(const Session& session, Instant now) const {
    const double since = now - session.stageStartedAt;
    const double s = std::isnan(since) || since < 0 ? 0 : since;
    double share = 0;
    switch (session.stage) {
    case NoteProgressStage::finishingAudio: share = grown(s, 3); break;
    case NoteProgressStage::transcript: {
        double tau = 15;
        if (session.audioSeconds && std::isfinite(*session.audioSeconds) && *session.audioSeconds > 0)
            tau = std::clamp(*session.audioSeconds / 40, 6.0, 600.0);
        share = grown(s, tau);
        break;
    }
    case NoteProgressStage::speakers: share = grown(s, 8); break;
    case NoteProgressStage::writing: share = NoteProgressTiming::writing(since, session.estimate, session.steps); break;
    }
    return clampedFraction(session.plan.start(session.stage) + unitClamp(share) * session.plan.width(session.stage));
}

double NoteProgressTracker::displayed(const Session& session, Instant now) const {
    const double p = raw(session, now);
    if (!session.transition) return p;
    const auto [from, at] = *session.transition;
    const double u = (now - at) / easeSeconds;
    const double k = !std::isnan(u) && u >= 0 ? 1 - std::min(u, 1.0) : 1;
    const double v = from + (p - from) * (1 - k * k);
    return from <= v ? v : from;
}

std::optional<double> NoteProgressTracker::callsLeftSeconds(const Session& session, Instant now) const {
    if (session.route.kind != NoteWritingRoute::Kind::onDevice || !session.steps || session.steps->second < 1)
        return std::nullopt;
    const auto mean = estimates_.secondsPerModelCall();
    if (!mean) return std::nullopt;
    const int remaining = session.steps->second - session.steps->first;
    double left = *mean - (now - session.stepStartedAt.value_or(now));
    if (std::isnan(left) || left < 0) left = 0;
    if (remaining <= 0 && left == 0) return 0.0;
    return std::max(remaining, 0) * *mean + left + 5;
}

std::optional<double> NoteProgressTracker::estimateFromWords(const Session& session) const {
    if (!session.words || *session.words < 1) return std::nullopt;
    const auto rate = estimates_.secondsPerThousandWords(session.route);
    if (!rate) return std::nullopt;
    return std::clamp(*rate * static_cast<double>(*session.words) / 1000, 4.0, 1200.0);
}

void NoteProgressTracker::stopPressed(const Uuid& meetingID) {
    const auto now = clock_();
    failedFractions_.erase(meetingID);
    Session fresh;
    fresh.meetingID = meetingID;
    fresh.plan = NoteProgressPlan::full();
    fresh.stage = NoteProgressStage::finishingAudio;
    fresh.stageStartedAt = now;
    fresh.stopAt = now;
    fresh.beganAt = now;
    fresh.enteredAt[NoteProgressStage::finishingAudio] = now;
    sessions_[meetingID] = fresh;
    announce();
}

void NoteProgressTracker::beginProcessing(const Uuid& meetingID, bool hasTranscript, std::optional<double> audioSeconds,
                                          NoteWritingRoute route) {
    const auto now = clock_();
    failedFractions_.erase(meetingID);
    const auto existing = sessions_.find(meetingID);
    Session session;
    if (existing != sessions_.end() && existing->second.stopAt && !existing->second.processingBegun &&
        now - existing->second.beganAt < unclaimedStopSeconds) {
        session = existing->second;
        session.plan = NoteProgressPlan::make(hasTranscript, true, true);
    } else {
        session.meetingID = meetingID;
        session.plan = NoteProgressPlan::make(hasTranscript, true, false);
        session.stage = session.plan.stages.empty() ? NoteProgressStage::writing : session.plan.stages.front();
        session.stageStartedAt = now;
        session.beganAt = now;
        session.enteredAt[session.stage] = now;
    }
    session.processingBegun = true;
    session.audioSeconds = audioSeconds;
    session.route = std::move(route);
    session.words.reset();
    session.transition.reset();
    if (session.stage == NoteProgressStage::writing) session.estimate.reset();
    sessions_[meetingID] = session;
    announce();
}

void NoteProgressTracker::enter(NoteProgressStage stage, const Uuid& meetingID, std::optional<long long> words) {
    const auto found = sessions_.find(meetingID);
    if (found == sessions_.end() || rawValue(stage) < rawValue(found->second.stage)) return;
    auto& session = found->second;
    const auto now = clock_();
    if (rawValue(stage) > rawValue(session.stage)) {
        session.transition = std::pair{displayed(session, now), now};
        session.stage = stage;
        session.stageStartedAt = now;
        session.steps.reset();
        session.enteredAt[stage] = now;
    }
    if (words) session.words = words;
    if (stage == NoteProgressStage::writing) session.estimate = estimateFromWords(session);
    announce();
}

void NoteProgressTracker::steps(int step, int total, const Uuid& meetingID) {
    auto found = sessions_.find(meetingID);
    if (found == sessions_.end()) return;
    if (found->second.stage != NoteProgressStage::writing) {
        enter(NoteProgressStage::writing, meetingID, found->second.words);
        found = sessions_.find(meetingID);
    }
    auto& session = found->second;
    const auto now = clock_();
    session.transition = std::pair{displayed(session, now), now};
    session.steps = std::pair{step, total};
    session.stepStartedAt = now;
    if (!session.firstTokenAt) session.firstTokenAt = now;
    if (const auto left = callsLeftSeconds(session, now)) session.estimate = std::max(*left, 1.0) + (now - session.stageStartedAt);
    announce();
}

void NoteProgressTracker::firstToken(const Uuid& meetingID) {
    const auto found = sessions_.find(meetingID);
    if (found == sessions_.end()) return;
    if (!found->second.firstTokenAt) found->second.firstTokenAt = clock_();
}

void NoteProgressTracker::modelCallFinished(double seconds, const Uuid& meetingID) {
    estimates_.recordModelCall(seconds);
    if (sessions_.contains(meetingID)) announce();
}

void NoteProgressTracker::beginRewrite(const Uuid& meetingID, long long words, NoteWritingRoute route) {
    const auto now = clock_();
    failedFractions_.erase(meetingID);
    Session session;
    session.meetingID = meetingID;
    session.plan = NoteProgressPlan::writingOnly();
    session.stage = NoteProgressStage::writing;
    session.stageStartedAt = now;
    session.beganAt = now;
    session.enteredAt[NoteProgressStage::writing] = now;
    session.processingBegun = true;
    session.words = words;
    session.route = std::move(route);
    session.estimate = estimateFromWords(session);
    sessions_[meetingID] = session;
    announce();
}

void NoteProgressTracker::finish(const Uuid& meetingID, NoteProgressOutcome outcome) {
    const auto found = sessions_.find(meetingID);
    if (found == sessions_.end()) return;
    const auto session = found->second;
    sessions_.erase(found);
    const auto now = clock_();
    if (outcome == NoteProgressOutcome::written) recordFinished(session, now);
    if (outcome == NoteProgressOutcome::failed) failedFractions_[meetingID] = displayed(session, now);
    announce();
}

std::optional<NoteProgressSnapshot> NoteProgressTracker::snapshot(const Uuid& meetingID, bool reduceMotion,
                                                                  std::optional<Instant> at) const {
    const auto* current = session(meetingID);
    if (!current) return std::nullopt;
    const auto now = at.value_or(clock_());
    if (!current->processingBegun && now - current->beganAt > unclaimedStopSeconds) return std::nullopt;
    NoteProgressSnapshot snapshot;
    snapshot.stage = current->stage;
    snapshot.fraction = reduceMotion ? current->plan.start(current->stage) : displayed(*current, now);
    if (current->stage == NoteProgressStage::writing) {
        std::optional<double> left = callsLeftSeconds(*current, now);
        if (!left && current->estimate) left = *current->estimate - (now - current->stageStartedAt);
        if (left) {
            if (*left > 0)
                snapshot.secondsLeft = static_cast<long long>(std::ceil(*left));
            else
                snapshot.almostDone = true;
        }
    }
    snapshot.fraction = clampedFraction(snapshot.fraction);
    return snapshot;
}

void NoteProgressTracker::recordFinished(const Session& session, Instant doneAt) {
    const auto writing = session.enteredAt.find(NoteProgressStage::writing);
    if (writing != session.enteredAt.end() && session.words)
        estimates_.record(doneAt - writing->second, *session.words, session.route);
    if (log_) log_(timingLine(session, doneAt));
}

namespace {

std::string milliseconds(std::optional<Instant> from, std::optional<Instant> to) {
    if (!from || !to) return "n/a";
    const double value = std::round((*to - *from) * 1000);
    return std::to_string(value < 0 ? 0LL : static_cast<long long>(value));
}

std::string cleanedRoute(const std::string& key) {
    std::string cleaned;
    std::int32_t index = 0;
    const auto length = static_cast<std::int32_t>(key.size());
    while (index < length) {
        const auto start = index;
        UChar32 character = 0;
        U8_NEXT(key.data(), index, length, character);
        const bool kept = character >= 0 && (u_isalnum(character) || (character < 128 && std::string_view("._-|:/").find(
                                                                                                  static_cast<char>(character)) !=
                                                                                              std::string_view::npos));
        cleaned += kept ? key.substr(start, index - start) : "_";
    }
    return cleaned;
}

} // namespace

std::string NoteProgressTracker::timingLine(const Session& session, Instant doneAt) {
    const auto entered = [&](NoteProgressStage stage) -> std::optional<Instant> {
        const auto found = session.enteredAt.find(stage);
        if (found == session.enteredAt.end()) return std::nullopt;
        return found->second;
    };
    const auto firstOf = [&](std::initializer_list<NoteProgressStage> stages) -> std::optional<Instant> {
        for (const auto stage : stages)
            if (const auto at = entered(stage)) return at;
        return std::nullopt;
    };
    using S = NoteProgressStage;
    std::vector<std::string> parts;
    parts.push_back("timing id=" + session.meetingID.uuidString());
    parts.push_back(std::string("kind=") + (session.stopAt ? "recording" : "run"));
    parts.push_back("route=" + cleanedRoute(session.route.storageKey()));
    parts.push_back("words=" + (session.words ? std::to_string(*session.words) : std::string("n/a")));
    parts.push_back("steps=" + (session.steps ? std::to_string(session.steps->second) : std::string("n/a")));
    if (session.stopAt) parts.push_back("stopToTranscriptMs=" + milliseconds(session.stopAt, firstOf({S::speakers, S::writing})));
    parts.push_back("audioMs=" + milliseconds(entered(S::finishingAudio), firstOf({S::transcript, S::speakers, S::writing})));
    parts.push_back("speakersMs=" + milliseconds(entered(S::speakers), entered(S::writing)));
    parts.push_back("transcriptToFirstTokenMs=" + milliseconds(entered(S::writing), session.firstTokenAt));
    parts.push_back("firstTokenToDoneMs=" + milliseconds(session.firstTokenAt, doneAt));
    parts.push_back("writeMs=" + milliseconds(entered(S::writing), doneAt));
    std::string line;
    for (const auto& part : parts) line += (line.empty() ? "" : " ") + part;
    return line;
}

} // namespace lumivane
