#include "core/Processing/MeetingTitle.h"

#include "core/Transcription/TranscriptNonSpeech.h"
#include "core/concurrency/Cancellation.h"
#include "core/text/IcuRegex.h"
#include "core/text/UnicodeText.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <set>
#include <unordered_set>
#include <vector>

namespace lumivane::MeetingTitle {
namespace {

const std::unordered_set<std::string>& titleStopWords() {
    static const std::unordered_set<std::string> words = [] {
        const char* lines[] = {
            "a an the and or but so if then of for to from with by in on at into about as",
            "i i'm i'll i've we we're we'll we've you you're you'll your our my it its it's",
            "they them their this that these those he she his her is are was were be been",
            "have has had do does did will would should could can may might must need needs",
            "um uh er yeah yes no okay ok well like just really actually basically gonna",
            "know think mean want wants let's today tomorrow yesterday meeting meetings",
            "review discuss discussed agreed decided said say thanks thank hello everyone",
            "welcome going get got make made also now next more very some all not don't"};
        std::unordered_set<std::string> set;
        for (const char* line : lines)
            for (auto& word : text::splitOnWhitespace(line)) set.insert(std::move(word));
        return set;
    }();
    return words;
}

constexpr std::array<std::string_view, 3> markTitles = {"marked moment", "marked moments", "moments you marked"};
constexpr std::string_view fallbackTitle = "Brief recorded conversation";

bool isTitleMark(char32_t c) { return c == U'"' || c == U'#' || c == U'*' || c == U'`'; }

std::string trimmingMarks(std::string_view input, bool alsoWhitespace) {
    const auto chars = text::toUtf32(input);
    const auto drop = [&](char32_t c) { return isTitleMark(c) || (alsoWhitespace && text::isWhitespaceOrNewline(c)); };
    std::size_t begin = 0;
    std::size_t end = chars.size();
    while (begin < end && drop(chars[begin])) ++begin;
    while (end > begin && drop(chars[end - 1])) --end;
    return text::toUtf8(std::u32string_view(chars).substr(begin, end - begin));
}

std::string collapsedWhitespace(std::string_view title) { return text::joined(text::splitOnWhitespace(title), " "); }

} // namespace

bool isAutomatic(std::string_view title) {
    const auto t = text::lowercased(text::trimmed(title));
    return t.empty() || t == "untitled" || t == "untitled meeting" || t == "meeting" ||
           text::startsWith(t, "meeting \u00b7 ");
}

bool isRewriteable(std::string_view title) {
    static const text::IcuRegex numbered("^meeting \u00b7 [0-9]");
    const auto t = text::lowercased(text::trimmed(title));
    if (t.empty() || t == "untitled") return true;
    return numbered.find(t);
}

bool isMarkTitle(std::string_view title) {
    static const text::IcuRegex timeTag("^\\[t=[^\\]]+\\] ?");
    auto t = timeTag.replaceFirst(collapsedWhitespace(title), "");
    t = trimmingMarks(t, true);
    while (!t.empty() && (t.back() == '.' || t.back() == ':' || t.back() == ';' || t.back() == '!' || t.back() == ' '))
        t.pop_back();
    t = text::lowercased(t);
    return std::find(markTitles.begin(), markTitles.end(), t) != markTitles.end();
}

std::optional<std::string> usable(const std::optional<std::string>& candidate) {
    static const text::IcuRegex leadingDate("^\\d{4}[-/]\\d{1,2}[-/]\\d{1,2}");
    static const text::IcuRegex bareDay(
        "^(monday|tuesday|wednesday|thursday|friday|saturday|sunday|january|february|march|april|may|june|july|"
        "august|september|october|november|december)[ ,\\d/:-]*$");
    if (!candidate) return std::nullopt;
    const auto cleaned = trimmingMarks(collapsedWhitespace(*candidate), false);
    if (isAutomatic(cleaned) || isMarkTitle(cleaned) || text::graphemeCount(cleaned) > 140) return std::nullopt;
    if (!text::containsLetter(cleaned)) return std::nullopt;
    if (leadingDate.find(cleaned)) return std::nullopt;
    if (bareDay.find(text::lowercased(cleaned))) return std::nullopt;
    return cleaned;
}

std::string applying(const std::optional<std::string>& candidate, std::string_view current) {
    if (!isAutomatic(current)) return std::string(current);
    if (auto title = usable(candidate)) return *title;
    return std::string(current);
}

std::string applyingRewrite(const std::optional<std::string>& candidate, std::string_view current) {
    if (!isRewriteable(current)) return std::string(current);
    if (auto title = usable(candidate)) return *title;
    return std::string(current);
}

std::optional<std::string> heuristic(std::string_view transcriptText) {
    if (text::trimmed(transcriptText).empty()) return std::nullopt;

    std::vector<std::string> words;
    std::string current;
    for (char32_t c : text::toUtf32(transcriptText)) {
        if (text::isLetterOrNumber(c) || c == U'\'') {
            text::appendUtf8(current, c);
        } else if (!current.empty()) {
            words.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) words.push_back(std::move(current));

    std::vector<std::vector<std::string>> phrases;
    std::vector<std::string> phrase;
    for (const auto& word : words) {
        if (titleStopWords().count(text::lowercased(word))) {
            if (!phrase.empty()) phrases.push_back(std::move(phrase));
            phrase.clear();
            continue;
        }
        phrase.push_back(word);
        if (phrase.size() == 4) {
            phrases.push_back(std::move(phrase));
            phrase.clear();
        }
    }
    if (!phrase.empty()) phrases.push_back(std::move(phrase));

    std::map<std::string, int> frequency;
    for (const auto& p : phrases)
        for (const auto& word : p) ++frequency[text::lowercased(word)];

    struct Scored {
        std::size_t offset;
        int score;
    };
    std::vector<Scored> scored;
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        int score = std::min<int>(static_cast<int>(phrases[i].size()), 3);
        for (const auto& word : phrases[i]) score += frequency[text::lowercased(word)];
        scored.push_back({i, score});
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });

    std::vector<std::string> chosen;
    std::set<std::string> takenWords;
    for (const auto& candidate : scored) {
        const auto& p = phrases[candidate.offset];
        std::set<std::string> lower;
        for (const auto& word : p) lower.insert(text::lowercased(word));
        const bool overlaps = std::any_of(lower.begin(), lower.end(), [&](const std::string& w) { return takenWords.count(w) > 0; });
        if (overlaps) continue;
        takenWords.insert(lower.begin(), lower.end());
        chosen.push_back(text::joined(p, " "));
        if (chosen.size() == 2) break;
    }

    const auto joinedPhrases = text::joined(chosen, ": ");
    if (joinedPhrases.empty()) return std::string(fallbackTitle);
    if (auto title = usable(text::uppercasedFirst(joinedPhrases))) return title;
    return std::string(fallbackTitle);
}

namespace {
std::mutex& diagnosticsLock() {
    static std::mutex lock;
    return lock;
}
std::function<void(const DiagnosticOutcome&)>& diagnosticsSlot() {
    static std::function<void(const DiagnosticOutcome&)> slot;
    return slot;
}
void report(const DiagnosticOutcome& outcome) {
    std::function<void(const DiagnosticOutcome&)> observer;
    {
        std::lock_guard lock(diagnosticsLock());
        observer = diagnosticsSlot();
    }
    if (observer) observer(outcome);
}
} // namespace

void setDiagnostics(std::function<void(const DiagnosticOutcome&)> observer) {
    std::lock_guard lock(diagnosticsLock());
    diagnosticsSlot() = std::move(observer);
}

std::optional<std::string> resolve(const std::optional<std::string>& writerTitle, const TranscriptDocument& transcript,
                                   const std::optional<std::string>& noteLanguage, const TitleGenerator& generate,
                                   std::stop_token stop, const FailureClassifier& classify) {
    std::vector<std::string> texts;
    for (const auto& segment : TranscriptNonSpeech::speechOnly(transcript.segments)) texts.push_back(segment.text);
    const auto text = text::trimmed(text::joined(texts, " "));
    if (text.empty()) {
        report({DiagnosticOutcome::Kind::noTitle, {}});
        return std::nullopt;
    }
    if (auto title = usable(writerTitle)) {
        report({DiagnosticOutcome::Kind::modelTitle, {}});
        return title;
    }
    std::optional<std::string> answer;
    try {
        throwIfCancelled(stop);
        answer = generate(text::prefixGraphemes(text, maximumTitleInputCharacters), noteLanguage, stop);
    } catch (const CancellationError&) {
        report({DiagnosticOutcome::Kind::failed, "cancelled"});
        throw CancellationError();
    } catch (...) {
        report({DiagnosticOutcome::Kind::failed, classify ? classify(std::current_exception()) : "other"});
        return std::nullopt;
    }
    if (auto title = usable(answer)) {
        report({DiagnosticOutcome::Kind::modelTitle, {}});
        return title;
    }
    report({DiagnosticOutcome::Kind::noTitle, {}});
    return std::nullopt;
}

} // namespace lumivane::MeetingTitle
