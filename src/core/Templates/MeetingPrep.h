#pragma once

#include "core/Templates/PrepQuestion.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// One prep question found discussed, at `at` seconds on the recording's timeline.
struct PrepTick {
    std::string id;
    double at = 0;

    bool operator==(const PrepTick&) const = default;
};

// The prep questions of one meeting and the ticks of those discussed. Every value has passed the
// cleaning rules: 1 to 12 well-formed questions with distinct ids, each tick naming one of them once.
class MeetingPrep {
public:
    static constexpr std::size_t maximumQuestionCount = 12;

    // Nothing when no question survives cleaning.
    static std::optional<MeetingPrep> make(const std::vector<PrepQuestion>& questions, const std::vector<PrepTick>& ticks);

    const std::vector<PrepQuestion>& questions() const { return questions_; }
    const std::vector<PrepTick>& ticks() const { return ticks_; }

    MeetingPrep ticking(const std::string& id, double at) const;
    bool isTicked(std::string_view id) const;
    std::optional<PrepTick> tick(std::string_view id) const;
    std::vector<PrepQuestion> answeredQuestions() const;
    std::vector<PrepQuestion> unansweredQuestions() const;

    static std::vector<PrepQuestion> cleaned(const std::vector<PrepQuestion>& questions);
    static std::vector<PrepTick> cleaned(const std::vector<PrepTick>& ticks, const std::vector<PrepQuestion>& questions);

    nlohmann::json toJSON() const;
    // Throws JSONDecodingError "No usable prep question." when no question survives.
    static MeetingPrep fromJSON(const nlohmann::json& value);

    bool operator==(const MeetingPrep&) const = default;

private:
    MeetingPrep() = default;
    std::vector<PrepQuestion> questions_;
    std::vector<PrepTick> ticks_;
};

} // namespace lumivane
