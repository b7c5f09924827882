#include "core/Templates/MeetingPrep.h"

#include "core/base/Text.h"
#include "core/json/JSONReading.h"

#include <algorithm>
#include <cmath>

namespace lumivane {
namespace {

bool sameID(std::string_view a, std::string_view b) { return a == b || nfcNormalized(a) == nfcNormalized(b); }

} // namespace

std::vector<PrepQuestion> MeetingPrep::cleaned(const std::vector<PrepQuestion>& questions) {
    std::vector<PrepQuestion> accepted;
    const std::size_t considered = std::min<std::size_t>(questions.size(), 24);
    for (std::size_t i = 0; i < considered && accepted.size() < maximumQuestionCount; ++i) {
        const auto& id = questions[i].id;
        const auto prompt = trimmedWhitespaceAndNewlines(questions[i].prompt);
        const auto idLength = graphemeCount(id);
        const auto promptLength = graphemeCount(prompt);
        if (idLength == 0 || idLength > 64 || containsControlCharacter(id)) continue;
        if (promptLength == 0 || promptLength > 120 || containsControlCharacter(prompt)) continue;
        if (std::any_of(accepted.begin(), accepted.end(), [&](const auto& q) { return sameID(q.id, id); })) continue;
        accepted.push_back({id, prompt});
    }
    return accepted;
}

std::vector<PrepTick> MeetingPrep::cleaned(const std::vector<PrepTick>& ticks, const std::vector<PrepQuestion>& questions) {
    std::vector<PrepTick> accepted;
    for (const auto& tick : ticks) {
        const bool named = std::any_of(questions.begin(), questions.end(), [&](const auto& q) { return sameID(q.id, tick.id); });
        if (!named || !std::isfinite(tick.at) || tick.at < 0) continue;
        if (std::any_of(accepted.begin(), accepted.end(), [&](const auto& t) { return sameID(t.id, tick.id); })) continue;
        accepted.push_back(tick);
    }
    return accepted;
}

std::optional<MeetingPrep> MeetingPrep::make(const std::vector<PrepQuestion>& questions, const std::vector<PrepTick>& ticks) {
    MeetingPrep prep;
    prep.questions_ = cleaned(questions);
    if (prep.questions_.empty()) return std::nullopt;
    prep.ticks_ = cleaned(ticks, prep.questions_);
    return prep;
}

MeetingPrep MeetingPrep::ticking(const std::string& id, double at) const {
    MeetingPrep next = *this;
    auto ticks = ticks_;
    ticks.push_back({id, at});
    next.ticks_ = cleaned(ticks, questions_);
    return next;
}

bool MeetingPrep::isTicked(std::string_view id) const { return tick(id).has_value(); }

std::optional<PrepTick> MeetingPrep::tick(std::string_view id) const {
    for (const auto& t : ticks_) {
        if (sameID(t.id, id)) return t;
    }
    return std::nullopt;
}

std::vector<PrepQuestion> MeetingPrep::answeredQuestions() const {
    std::vector<PrepQuestion> out;
    for (const auto& q : questions_) {
        if (isTicked(q.id)) out.push_back(q);
    }
    return out;
}

std::vector<PrepQuestion> MeetingPrep::unansweredQuestions() const {
    std::vector<PrepQuestion> out;
    for (const auto& q : questions_) {
        if (!isTicked(q.id)) out.push_back(q);
    }
    return out;
}

nlohmann::json MeetingPrep::toJSON() const {
    nlohmann::json object = nlohmann::json::object();
    object["questions"] = nlohmann::json::array();
    for (const auto& q : questions_) object["questions"].push_back({{"id", q.id}, {"prompt", q.prompt}});
    if (!ticks_.empty()) {
        object["ticks"] = nlohmann::json::array();
        for (const auto& t : ticks_) object["ticks"].push_back({{"id", t.id}, {"at", t.at}});
    }
    return object;
}

MeetingPrep MeetingPrep::fromJSON(const nlohmann::json& value) {
    const JSONObjectReader reader(value);
    std::vector<PrepQuestion> questions;
    if (const auto* list = reader.find("questions"); list != nullptr && list->is_array()) {
        for (const auto& element : *list) {
            if (!element.is_object()) continue;
            const auto id = element.find("id");
            const auto prompt = element.find("prompt");
            if (id == element.end() || prompt == element.end() || !id->is_string() || !prompt->is_string()) continue;
            questions.push_back({id->get<std::string>(), prompt->get<std::string>()});
        }
    }
    std::vector<PrepTick> ticks;
    if (const auto* list = reader.find("ticks"); list != nullptr && list->is_array()) {
        for (const auto& element : *list) {
            if (!element.is_object()) continue;
            const auto id = element.find("id");
            const auto at = element.find("at");
            if (id == element.end() || at == element.end() || !id->is_string() || !at->is_number()) continue;
            ticks.push_back({id->get<std::string>(), at->get<double>()});
        }
    }
    auto prep = make(questions, ticks);
    if (!prep) throw JSONDecodingError(reader.path(), "No usable prep question.");
    return *prep;
}

} // namespace lumivane
