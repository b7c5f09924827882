#pragma once

#include "core/AIProviders/EnhancementProvider.h"
#include "core/Ask/AskContextBuilder.h"
#include "core/base/Instant.h"
#include "core/base/Uuid.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace lumivane {

// What a thread is about: one meeting, the whole library, a folder, or a person or company.
struct AskScope {
    enum class Kind { meeting, acrossMeetings, folder, people };
    Kind kind = Kind::acrossMeetings;
    Uuid id;              // the meeting or folder
    std::string peopleKey;

    static AskScope meeting(Uuid meetingID) { return {Kind::meeting, meetingID, {}}; }
    static AskScope acrossMeetings() { return {Kind::acrossMeetings, {}, {}}; }
    static AskScope folder(Uuid folderID) { return {Kind::folder, folderID, {}}; }
    static AskScope people(std::string key) { return {Kind::people, {}, std::move(key)}; }

    std::optional<Uuid> meetingID() const { return kind == Kind::meeting ? std::optional(id) : std::nullopt; }
    auto operator<=>(const AskScope&) const = default;
};

// The display form of answer text: em dashes as commas, loose en dashes as hyphens, runs of spaces as one.
struct AskAnswerText {
    static std::string normalized(const std::string& text);
};

// One question and its answer.
struct AskTurn {
    enum class State { answering, done, stopped, failed };

    Uuid id;
    std::string question;
    std::string label;
    std::vector<AskContextBuilder::Candidate> sources;
    std::optional<std::string> modelName;
    Instant askedAt;
    std::optional<Instant> requestSentAt;

    AskTurn(Uuid id, std::string question, std::optional<std::string> label, std::string answer,
            std::vector<AskContextBuilder::Candidate> sources, std::optional<std::string> modelName, Instant askedAt);

    const std::optional<double>& thinkingSeconds() const { return thinkingSeconds_; }
    State state() const { return state_; }
    const std::optional<std::string>& failureMessage() const { return failureMessage_; }
    const std::string& receivedText() const { return receivedText_; }
    const std::optional<std::string>& editedAnswer() const { return editedAnswer_; }

    std::string answer() const;
    std::string originalAnswer() const;
    bool isEdited() const { return editedAnswer_.has_value(); }
    bool isAnswering() const { return state_ == State::answering; }
    std::optional<Instant> endedAt() const;

    void append(const std::string& text) { receivedText_ += text; }
    // The first final state wins.
    void finish(State state, const std::optional<std::string>& failure, Instant at);
    bool saveEdit(const std::string& text);
    void undoEdit() { editedAnswer_.reset(); }

    bool operator==(const AskTurn&) const = default;

private:
    std::optional<double> thinkingSeconds_;
    State state_ = State::answering;
    std::optional<std::string> failureMessage_;
    std::string receivedText_;
    std::optional<std::string> editedAnswer_;
};

// One conversation.
struct AskThread {
    static constexpr int historyTurnLimit = 10;

    Uuid id;
    AskScope scope;
    Instant createdAt;
    std::vector<AskTurn> turns;
    std::optional<Instant> openedAt;

    std::string title() const;
    Instant lastActiveAt() const;
    const AskTurn* answeringTurn() const;
    std::vector<ChatMessage> conversation(const Uuid& before) const;
    std::vector<std::string> questions(const Uuid& before) const;
    static std::string searchText(const std::string& question, const std::vector<std::string>& earlierQuestions);

    bool operator==(const AskThread&) const = default;
};

// Every thread of every scope (at most 20), and which thread each scope shows.
class AskThreadLibrary {
public:
    static constexpr std::size_t threadLimit = 20;

    const std::vector<AskThread>& threads() const { return threads_; }
    const std::map<AskScope, Uuid>& shownThreadIDs() const { return shownThreadIDs_; }
    const std::set<AskScope>& freshScopes() const { return freshScopes_; }

    const AskThread* shownThread(const AskScope& scope) const;
    std::vector<AskThread> threadsFor(const AskScope& scope) const;
    bool isOpen(const AskScope& scope) const;
    const AskTurn* answeringTurn(const AskScope& scope) const;
    const AskTurn* turn(const Uuid& turnID) const;
    const AskThread* thread(const Uuid& containingTurn) const;

    // Files a new turn; returns the answering turns of threads dropped past the limit.
    std::vector<Uuid> append(AskTurn turn, const AskScope& scope, Instant now);
    void updateTurn(const Uuid& turnID, const std::function<void(AskTurn&)>& change);
    bool saveEdit(const std::string& text, const Uuid& turnID);
    void undoEdit(const Uuid& turnID);
    void startFreshThread(const AskScope& scope);
    void show(const Uuid& threadID, const AskScope& scope, Instant now);
    void close(const AskScope& scope);

    bool operator==(const AskThreadLibrary&) const = default;

private:
    AskTurn* mutableTurn(const Uuid& turnID);

    std::vector<AskThread> threads_;
    std::map<AskScope, Uuid> shownThreadIDs_;
    std::set<AskScope> freshScopes_;
};

// The observable holder of the library; every change tells the observers.
class AskThreadStore {
public:
    using Observer = std::function<void(const AskThreadLibrary&)>;

    AskThreadLibrary library() const;
    void setLibrary(AskThreadLibrary library);
    // Changes the library in place and tells the observers.
    void change(const std::function<void(AskThreadLibrary&)>& change);
    Uuid observe(Observer observer);
    void stopObserving(const Uuid& token);

private:
    void publish(const AskThreadLibrary& library);

    mutable std::mutex mutex_;
    AskThreadLibrary library_;
    std::map<Uuid, Observer> observers_;
};

struct AskThinkingClock {
    static long long liveSeconds(Instant since, Instant now);
    static long long finalSeconds(double seconds);
};

} // namespace lumivane
