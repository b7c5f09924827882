#include "core/Ask/AskThread.h"

#include "core/base/Text.h"
#include "core/text/IcuRegex.h"

#include <algorithm>
#include <cmath>

namespace lumivane {

std::string AskAnswerText::normalized(const std::string& text) {
    static const text::IcuRegex looseEnDash("(?<!\\d)\u2013|\u2013(?!\\d)");
    static const text::IcuRegex spaces(" {2,}");
    std::string out = text;
    const auto replaceAll = [&](const std::string& from, const std::string& to) {
        for (auto at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
            out.replace(at, from.size(), to);
    };
    replaceAll(" \u2014 ", ", ");
    replaceAll("\u2014", ", ");
    out = looseEnDash.replaceAll(out, "-");
    return spaces.replaceAll(out, " ");
}

AskTurn::AskTurn(Uuid id, std::string question, std::optional<std::string> label, std::string answer,
                 std::vector<AskContextBuilder::Candidate> sources, std::optional<std::string> modelName,
                 Instant askedAt)
    : id(id), question(std::move(question)), sources(std::move(sources)), modelName(std::move(modelName)),
      askedAt(askedAt), receivedText_(std::move(answer)) {
    this->label = label ? std::move(*label) : this->question;
}

std::string AskTurn::answer() const { return editedAnswer_ ? *editedAnswer_ : originalAnswer(); }

std::string AskTurn::originalAnswer() const { return AskAnswerText::normalized(receivedText_); }

std::optional<Instant> AskTurn::endedAt() const {
    if (!requestSentAt || !thinkingSeconds_) return std::nullopt;
    return Instant::fromSecondsSince1970(requestSentAt->secondsSince1970() + *thinkingSeconds_);
}

void AskTurn::finish(State state, const std::optional<std::string>& failure, Instant at) {
    if (state_ != State::answering || state == State::answering) return;
    state_ = state;
    failureMessage_ = state == State::failed ? failure : std::nullopt;
    if (requestSentAt)
        thinkingSeconds_ = std::max(0.0, at.secondsSince1970() - requestSentAt->secondsSince1970());
}

bool AskTurn::saveEdit(const std::string& text) {
    if (state_ == State::answering) return false;
    if (trimmedWhitespaceAndNewlines(text).empty()) return false;
    if (text == originalAnswer()) {
        if (!editedAnswer_) return false;
        editedAnswer_.reset();
        return true;
    }
    if (editedAnswer_ && *editedAnswer_ == text) return false;
    editedAnswer_ = text;
    return true;
}

std::string AskThread::title() const { return turns.empty() ? "" : turns.front().label; }

Instant AskThread::lastActiveAt() const {
    double latest = createdAt.secondsSince1970();
    if (openedAt) latest = std::max(latest, openedAt->secondsSince1970());
    for (const auto& turn : turns) {
        latest = std::max(latest, turn.askedAt.secondsSince1970());
        if (const auto ended = turn.endedAt()) latest = std::max(latest, ended->secondsSince1970());
    }
    return Instant::fromSecondsSince1970(latest);
}

const AskTurn* AskThread::answeringTurn() const {
    for (auto turn = turns.rbegin(); turn != turns.rend(); ++turn)
        if (turn->isAnswering()) return &*turn;
    return nullptr;
}

std::vector<ChatMessage> AskThread::conversation(const Uuid& before) const {
    std::size_t end = turns.size();
    for (std::size_t i = 0; i < turns.size(); ++i)
        if (turns[i].id == before) {
            end = i;
            break;
        }
    std::vector<const AskTurn*> kept;
    for (std::size_t i = 0; i < end; ++i) {
        const auto& turn = turns[i];
        if ((turn.state() == AskTurn::State::done || turn.state() == AskTurn::State::stopped) && turn.requestSentAt &&
            !trimmedWhitespaceAndNewlines(turn.originalAnswer()).empty())
            kept.push_back(&turn);
    }
    if (kept.size() > static_cast<std::size_t>(historyTurnLimit))
        kept.erase(kept.begin(), kept.end() - historyTurnLimit);
    std::vector<ChatMessage> messages;
    for (const auto* turn : kept) {
        messages.push_back({ChatMessage::Role::user, turn->question});
        messages.push_back({ChatMessage::Role::assistant, turn->originalAnswer()});
    }
    return messages;
}

std::vector<std::string> AskThread::questions(const Uuid& before) const {
    std::vector<std::string> earlier;
    for (const auto& turn : turns) {
        if (turn.id == before) return earlier;
        earlier.push_back(turn.question);
    }
    return earlier;
}

std::string AskThread::searchText(const std::string& question, const std::vector<std::string>& earlierQuestions) {
    std::string text = question;
    const std::size_t from = earlierQuestions.size() > 2 ? earlierQuestions.size() - 2 : 0;
    for (std::size_t i = from; i < earlierQuestions.size(); ++i) text += "\n" + earlierQuestions[i];
    return text;
}

const AskThread* AskThreadLibrary::shownThread(const AskScope& scope) const {
    const auto shown = shownThreadIDs_.find(scope);
    if (shown == shownThreadIDs_.end()) return nullptr;
    for (const auto& thread : threads_)
        if (thread.id == shown->second) return &thread;
    return nullptr;
}

std::vector<AskThread> AskThreadLibrary::threadsFor(const AskScope& scope) const {
    std::vector<AskThread> result;
    for (const auto& thread : threads_)
        if (thread.scope == scope) result.push_back(thread);
    return result;
}

bool AskThreadLibrary::isOpen(const AskScope& scope) const {
    return freshScopes_.count(scope) > 0 || shownThread(scope) != nullptr;
}

const AskTurn* AskThreadLibrary::answeringTurn(const AskScope& scope) const {
    const auto* thread = shownThread(scope);
    return thread ? thread->answeringTurn() : nullptr;
}

const AskTurn* AskThreadLibrary::turn(const Uuid& turnID) const {
    for (const auto& thread : threads_)
        for (const auto& turn : thread.turns)
            if (turn.id == turnID) return &turn;
    return nullptr;
}

AskTurn* AskThreadLibrary::mutableTurn(const Uuid& turnID) {
    for (auto& thread : threads_)
        for (auto& turn : thread.turns)
            if (turn.id == turnID) return &turn;
    return nullptr;
}

const AskThread* AskThreadLibrary::thread(const Uuid& containingTurn) const {
    for (const auto& thread : threads_)
        for (const auto& turn : thread.turns)
            if (turn.id == containingTurn) return &thread;
    return nullptr;
}

std::vector<Uuid> AskThreadLibrary::append(AskTurn turn, const AskScope& scope, Instant now) {
    freshScopes_.erase(scope);
    if (const auto shown = shownThreadIDs_.find(scope); shown != shownThreadIDs_.end()) {
        for (auto& thread : threads_)
            if (thread.id == shown->second && thread.scope == scope) {
                thread.turns.push_back(std::move(turn));
                return {};
            }
    }
    AskThread started{Uuid::random(), scope, now, {std::move(turn)}, std::nullopt};
    shownThreadIDs_[scope] = started.id;
    threads_.insert(threads_.begin(), std::move(started));
    if (threads_.size() <= threadLimit) return {};
    std::vector<Uuid> cut;
    for (std::size_t i = threadLimit; i < threads_.size(); ++i) {
        const auto& dropped = threads_[i];
        std::erase_if(shownThreadIDs_, [&](const auto& entry) { return entry.second == dropped.id; });
        for (const auto& droppedTurn : dropped.turns)
            if (droppedTurn.isAnswering()) cut.push_back(droppedTurn.id);
    }
    threads_.erase(threads_.begin() + static_cast<long>(threadLimit), threads_.end());
    return cut;
}

void AskThreadLibrary::updateTurn(const Uuid& turnID, const std::function<void(AskTurn&)>& change) {
    if (auto* found = mutableTurn(turnID)) change(*found);
}

bool AskThreadLibrary::saveEdit(const std::string& text, const Uuid& turnID) {
    auto* found = mutableTurn(turnID);
    return found ? found->saveEdit(text) : false;
}

void AskThreadLibrary::undoEdit(const Uuid& turnID) {
    if (auto* found = mutableTurn(turnID)) found->undoEdit();
}

void AskThreadLibrary::startFreshThread(const AskScope& scope) {
    shownThreadIDs_.erase(scope);
    freshScopes_.insert(scope);
}

void AskThreadLibrary::show(const Uuid& threadID, const AskScope& scope, Instant now) {
    for (auto& thread : threads_)
        if (thread.id == threadID && thread.scope == scope) {
            thread.openedAt = now;
            shownThreadIDs_[scope] = thread.id;
            freshScopes_.erase(scope);
            return;
        }
}

void AskThreadLibrary::close(const AskScope& scope) {
    shownThreadIDs_.erase(scope);
    freshScopes_.erase(scope);
}

AskThreadLibrary AskThreadStore::library() const {
    std::lock_guard guard(mutex_);
    return library_;
}

void AskThreadStore::setLibrary(AskThreadLibrary library) {
    {
        std::lock_guard guard(mutex_);
        library_ = std::move(library);
    }
    publish(this->library());
}

void AskThreadStore::change(const std::function<void(AskThreadLibrary&)>& change) {
    AskThreadLibrary changed;
    {
        std::lock_guard guard(mutex_);
        change(library_);
        changed = library_;
    }
    publish(changed);
}

Uuid AskThreadStore::observe(Observer observer) {
    const Uuid token = Uuid::random();
    std::lock_guard guard(mutex_);
    observers_[token] = std::move(observer);
    return token;
}

void AskThreadStore::stopObserving(const Uuid& token) {
    std::lock_guard guard(mutex_);
    observers_.erase(token);
}

void AskThreadStore::publish(const AskThreadLibrary& library) {
    std::vector<Observer> observers;
    {
        std::lock_guard guard(mutex_);
        for (const auto& [token, observer] : observers_) observers.push_back(observer);
    }
    for (const auto& observer : observers) observer(library);
}

long long AskThinkingClock::liveSeconds(Instant since, Instant now) {
    const double elapsed = now.secondsSince1970() - since.secondsSince1970();
    return (elapsed > 0 ? static_cast<long long>(std::floor(elapsed)) : 0) + 1;
}

long long AskThinkingClock::finalSeconds(double seconds) {
    return std::max(1LL, static_cast<long long>(std::ceil(seconds)));
}

} // namespace lumivane
