#include "core/Ask/AskDisplay.h"

#include "core/AIProviders/AILocalization.h"
#include "core/Localization/LocalizedFormat.h"
#include "core/base/Text.h"
#include "core/text/IcuRegex.h"
#include "core/text/UnicodeText.h"

#include <algorithm>
#include <cmath>

namespace lumivane {

const std::vector<std::string>& AskFollowUp::prompts() {
    static const std::vector<std::string> texts{aiText("Say more"), aiText("Shorter")};
    return texts;
}

std::vector<std::string> AskFollowUp::prompts(const Uuid& under, const AskThread& thread) {
    if (thread.turns.empty()) return {};
    const auto& last = thread.turns.back();
    if (last.id != under || last.state() != AskTurn::State::done || !last.requestSentAt ||
        trimmedWhitespaceAndNewlines(last.answer()).empty())
        return {};
    return prompts();
}

const std::string& AskHomeContinuation::placeholder() {
    static const std::string text = aiText("Continue chat");
    return text;
}

const AskThread* AskHomeContinuation::continuedThread(const AskThreadLibrary& library, Instant now) {
    const auto* thread = library.shownThread(AskScope::acrossMeetings());
    if (!thread) return nullptr;
    if (thread->answeringTurn()) return thread;
    if (now.secondsSince1970() - thread->lastActiveAt().secondsSince1970() <= window) return thread;
    return nullptr;
}

std::string AskHomeContinuation::placeholder(const AskThreadLibrary& library, Instant now, const std::string& otherwise) {
    return continuedThread(library, now) ? placeholder() : otherwise;
}

bool AskHomeContinuation::startsNewThread(const AskThreadLibrary& library, Instant now) {
    return library.shownThread(AskScope::acrossMeetings()) != nullptr && continuedThread(library, now) == nullptr;
}

std::string AskThreadAge::label(Instant date, Instant now) {
    const double seconds = now.secondsSince1970() - date.secondsSince1970();
    if (!(seconds >= 60)) return aiText("Just now");
    const long long minutes = static_cast<long long>(std::min(seconds / 60, 1e8));
    if (minutes < 60) return fillPlaces(aiText("%lld minutes ago"), {minutes});
    if (minutes < 1440) return fillPlaces(aiText("%lld hours ago"), {minutes / 60});
    return fillPlaces(aiText("%lld days ago"), {minutes / 1440});
}

std::string AskStreamingText::displayable(const std::string& text) {
    const auto newline = text.rfind('\n');
    const std::string head = newline == std::string::npos ? "" : text.substr(0, newline + 1);
    std::string tail = newline == std::string::npos ? text : text.substr(newline + 1);
    const std::string trimmed = text::trimmedHorizontal(tail);
    if (trimmed.starts_with("```")) return head;
    static const text::IcuRegex marker("^(#{1,6}|[-*+>]|\\d+[.)]?)?$");
    if (marker.matches(trimmed)) return head;
    if (std::count(tail.begin(), tail.end(), '`') % 2 == 1) tail.erase(tail.rfind('`'));
    std::size_t bolds = 0;
    for (auto at = tail.find("**"); at != std::string::npos; at = tail.find("**", at + 2)) ++bolds;
    if (bolds % 2 == 1) tail.erase(tail.rfind("**"), 2);
    return head + tail;
}

} // namespace lumivane
