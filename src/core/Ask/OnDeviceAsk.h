#pragma once

#include "core/Ask/AskContextBuilder.h"
#include "core/concurrency/Executor.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace lumivane {

// The on-device language model behind Ask's local route: a local model run through liblv_llm where
// the user has one. Each stream is a fresh session; `onSnapshot` receives the whole answer so far.
class OnDeviceLanguageModel {
public:
    enum class Status { available, deviceNotEligible, notEnabled, notReady, unsupported };

    // A failure of the model itself.
    class Failure : public std::runtime_error {
    public:
        enum class Kind { contextTooLong, declined, other };
        Failure(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
        Kind kind() const { return kind_; }

    private:
        Kind kind_;
    };

    virtual ~OnDeviceLanguageModel() = default;
    virtual Status status() const = 0;
    virtual void streamResponse(const std::string& instructions, const std::string& prompt,
                                const std::function<void(const std::string& snapshot)>& onSnapshot,
                                std::stop_token stop) = 0;
};

// No local model: always unsupported.
class UnavailableOnDeviceModel final : public OnDeviceLanguageModel {
public:
    Status status() const override { return Status::unsupported; }
    void streamResponse(const std::string&, const std::string&, const std::function<void(const std::string&)>&,
                        std::stop_token) override;
};

class OnDeviceAskError : public std::runtime_error {
public:
    enum class Case { unavailable, failed, contextTooLong, declined, emptyAnswer };
    static OnDeviceAskError unavailable(OnDeviceLanguageModel::Status status);
    static OnDeviceAskError failed(std::string message);
    static OnDeviceAskError contextTooLong();
    static OnDeviceAskError declined();
    static OnDeviceAskError emptyAnswer();
    // Any error of the model in, the Ask's error out.
    static OnDeviceAskError mapping(std::exception_ptr error);

    Case which() const { return case_; }
    OnDeviceLanguageModel::Status status() const { return status_; }
    const std::string& errorDescription() const { return description_; }
    bool operator==(const OnDeviceAskError& other) const {
        return case_ == other.case_ && status_ == other.status_ && message_ == other.message_;
    }

private:
    OnDeviceAskError(Case which, OnDeviceLanguageModel::Status status, std::string message);
    Case case_;
    OnDeviceLanguageModel::Status status_;
    std::string message_;
    std::string description_;
};

// Answers Ask questions with the on-device model: its small evidence context, prompts and streaming.
struct OnDeviceAsk {
    using Status = OnDeviceLanguageModel::Status;
    static constexpr int contextCharacterBudget = 7500;
    static constexpr int meetingLimit = 3;
    static constexpr int historyCharacterLimit = 900;
    static constexpr int noteCharacterLimit = 2000;

    static const std::string& instructions();
    static const std::string& sourceLine();
    static const std::string& answerRules();

    static Status status(const OnDeviceLanguageModel& model) { return model.status(); }
    static bool isAvailable(const OnDeviceLanguageModel& model) { return model.status() == Status::available; }

    static std::string context(const std::string& question, const std::vector<AskContextBuilder::Candidate>& candidates,
                               int budget, const DisplayCalendar& calendar = {});
    static std::vector<AskContextBuilder::Candidate> relevant(const std::vector<AskContextBuilder::Candidate>& candidates);
    static std::string meetingContext(const std::optional<std::string>& note, const AskContextBuilder::Candidate& candidate,
                                      int budget);
    static std::vector<TranscriptSegment> evenSample(const std::vector<TranscriptSegment>& lines, int characterBudget);
    static std::string fit(const std::string& heading, const std::vector<std::string>& lines, int budget);
    static std::string previousExchange(const std::optional<std::pair<std::string, std::string>>& previous);
    static std::string meetingPrompt(const std::string& question, const std::string& title, const std::string& context,
                                     const std::optional<std::pair<std::string, std::string>>& previous,
                                     const std::optional<std::string>& noteLanguage);
    static std::string acrossMeetingsPrompt(const std::string& question, const std::string& context,
                                            const std::optional<std::pair<std::string, std::string>>& previous,
                                            const std::optional<std::string>& noteLanguage);

    // Streams the answer: each new piece goes to `onText` on `main` (inline without one), in order.
    // Throws OnDeviceAskError, or CancellationError when `stop` is requested.
    static void stream(OnDeviceLanguageModel& model, const std::string& prompt,
                       const std::function<void(const std::string&)>& onText,
                       const std::shared_ptr<MainExecutor>& main = nullptr, std::stop_token stop = {});

    // An evidence line: "[HH:MM:SS Speaker] text" with line breaks as single spaces.
    static std::string evidenceLine(const TranscriptSegment& segment);
};

} // namespace lumivane
