#include "core/Transcription/TranscriptHallucinations.h"

#include "core/Transcription/TranscriptHallucinationsDetail.h"
#include "core/Transcription/TranscriptNonSpeech.h"
#include "core/text/IcuRegex.h"
#include "core/text/UnicodeText.h"

#include <algorithm>

namespace lumivane::TranscriptHallucinations {

namespace {

const text::IcuRegex& captionCreditPattern() {
    static const text::IcuRegex pattern(
        "^(?:english |french |spanish |german )?(?:subtitles?|subtitled|subtitling|captions?|captioned|captioning|"
        "closed captions?|closed captioning|transcription|transcriptions|transcribed|translation|translations|"
        "translated|subtitles? and (?:translation|captions?|timing)|sync and corrections|synced and corrected)"
        "(?: (?:provided|made|created|done|edited))? by(?: [a-z0-9]+){1,6}$");
    return pattern;
}

const text::IcuRegex& shortCreditPattern() {
    static const text::IcuRegex pattern(
        "^(?:subs?|sub title|sub titles)(?: (?:provided|made|done))? by(?: [a-z0-9]+){1,6}$");
    return pattern;
}

const text::IcuRegex& signOffPattern() {
    static const text::IcuRegex pattern(
        "^(?:(?:thanks|thank you)(?: (?:so|very) much)?(?: guys| everyone| all)? for watching(?: (?:and )?"
        "(?:see you|i ll see you|we ll see you)(?: (?:in the|on the))? next (?:time|video|one|episode))?|"
        "(?:please |don t forget to |be sure to )?(?:like and |like comment and |like share and )?subscribe"
        "(?: to (?:my|our|the) channel)?(?: for more(?: videos)?)?|see you in the next (?:video|episode))$");
    return pattern;
}

const text::IcuRegex& turnMarkerPattern() {
    static const text::IcuRegex pattern(">{2,}");
    return pattern;
}

bool isMusicNote(char32_t c) {
    return c == 0x266A || c == 0x266B || c == 0x266C || c == 0x2669 || c == 0x1F3B5 || c == 0x1F3B6;
}

bool isConnective(const std::string& word) { return word == "and" || word == "or"; }

bool isCredit(const std::vector<std::string>& words, const std::string& joinedWords, bool bracketed) {
    if (captionCreditPattern().find(joinedWords)) return true;
    if (!shortCreditPattern().find(joinedWords)) return false;
    if (bracketed) return true;
    const auto by = std::find(words.begin(), words.end(), "by");
    for (auto it = by == words.end() ? by : by + 1; it != words.end(); ++it) {
        for (char32_t c : text::toUtf32(*it))
            if (text::isNumber(c)) return true;
    }
    return false;
}

bool mentionsCaptionSite(const std::vector<std::string>& words, const std::string& joinedWords) {
    return words.size() <= 10 && text::contains(joinedWords, "amara org");
}

// Bracketed spans that credit captioners or sign off a video; nothing when none was removed.
std::optional<std::string> removingCreditSpans(std::string_view input) {
    return TranscriptNonSpeech::removingBracketedSpans(input, [](std::string_view inner) {
        const auto words = normalizedWords(std::string(inner));
        const auto joinedWords = text::joined(words, " ");
        return !words.empty() && (isCredit(words, joinedWords, true) || signOffPattern().find(joinedWords) ||
                                  mentionsCaptionSite(words, joinedWords));
    });
}

bool beginsWith(const std::vector<std::string>& whole, const std::vector<std::string>& prefix, std::size_t count) {
    if (count > prefix.size() || count > whole.size()) return false;
    return std::equal(prefix.begin(), prefix.begin() + static_cast<std::ptrdiff_t>(count), whole.begin());
}

} // namespace

std::vector<std::string> normalizedWords(std::string_view input) {
    std::vector<std::string> words;
    std::string current;
    for (char32_t c : text::toUtf32(text::foldedLowercase(input))) {
        if (text::isLetterOrNumber(c)) {
            text::appendUtf8(current, c);
        } else if (!current.empty()) {
            words.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

namespace detail {

std::optional<PromptEcho> promptEcho(std::string_view prompt) {
    PromptEcho echo;
    echo.words = normalizedWords(prompt);
    if (echo.words.empty()) return std::nullopt;
    std::string_view tail = prompt;
    if (const auto colon = prompt.find(':'); colon != std::string_view::npos) {
        const auto after = prompt.substr(colon + 1);
        if (!after.empty()) tail = after;
        else tail = prompt.substr(0, colon);
    }
    std::size_t start = 0;
    while (start <= tail.size()) {
        const auto comma = tail.find(',', start);
        const auto piece = tail.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        auto words = normalizedWords(piece);
        if (!words.empty()) echo.terms.push_back(std::move(words));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return echo;
}

bool isEcho(const std::vector<std::string>& w, const PromptEcho& echo) {
    const auto& p = echo.words;
    if (w.empty()) return false;
    if (w == p) return true;
    if (w.size() >= 3 && beginsWith(p, w, w.size())) return true;
    if (p.size() >= 3 && beginsWith(w, p, 3)) return true;
    if (echo.terms.empty()) return false;
    const bool leadingConnective = isConnective(w.front());
    int matched = 0;
    std::size_t i = 0;
    while (i < w.size()) {
        if (isConnective(w[i])) {
            ++i;
            continue;
        }
        const std::vector<std::string>* best = nullptr;
        for (const auto& term : echo.terms) {
            if (term.size() > w.size() - i) continue;
            if (!std::equal(term.begin(), term.end(), w.begin() + static_cast<std::ptrdiff_t>(i))) continue;
            if (!best || term.size() > best->size()) best = &term;
        }
        if (!best) return false;
        ++matched;
        i += best->size();
    }
    return matched > 1 || (matched == 1 && leadingConnective);
}

std::optional<std::string> cleanedLine(std::string_view input, const PromptEcho* echo) {
    std::string current(input);
    bool changed = false;
    if (text::contains(current, ">>")) {
        auto replaced = turnMarkerPattern().replaceAll(current, " ");
        changed = changed || replaced != current;
        current = std::move(replaced);
    }
    {
        const auto chars = text::toUtf32(current);
        if (std::any_of(chars.begin(), chars.end(), isMusicNote)) {
            std::u32string kept;
            for (char32_t c : chars)
                if (!isMusicNote(c)) kept.push_back(c);
            current = text::toUtf8(kept);
            changed = true;
        }
    }
    if (auto withoutCredits = removingCreditSpans(current)) {
        current = std::move(*withoutCredits);
        changed = true;
    }
    if (changed) current = TranscriptNonSpeech::tidiedAfterRemoval(current);
    if (!text::containsLetterOrNumber(current)) return std::nullopt;
    const auto words = normalizedWords(current);
    const auto joinedWords = text::joined(words, " ");
    if (isCredit(words, joinedWords, false) || signOffPattern().find(joinedWords)) return std::nullopt;
    if (mentionsCaptionSite(words, joinedWords)) return std::nullopt;
    if (echo && isEcho(words, *echo)) return std::nullopt;
    return changed ? current : std::string(input);
}

} // namespace detail

namespace {

// Runs of the same short line on one channel, close in time: all but the first go.
std::vector<TranscriptSegment> removingRepeats(const std::vector<TranscriptSegment>& segments) {
    std::vector<bool> removed(segments.size(), false);
    bool anyRemoved = false;
    for (AudioChannel channel : {AudioChannel::microphone, AudioChannel::system}) {
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < segments.size(); ++i)
            if (segments[i].channel == channel) order.push_back(i);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return segments[a].startMilliseconds < segments[b].startMilliseconds;
        });
        std::vector<std::size_t> run;
        std::optional<std::string> key;
        const auto closeRun = [&] {
            if (run.size() >= static_cast<std::size_t>(repeatRunLength)) {
                for (std::size_t k = 1; k < run.size(); ++k) removed[run[k]] = true;
                anyRemoved = true;
            }
        };
        for (std::size_t index : order) {
            const auto& segment = segments[index];
            const auto words = normalizedWords(segment.text);
            const auto joinedWords = text::joined(words, " ");
            const bool eligible = !words.empty() && words.size() <= static_cast<std::size_t>(repeatMaximumWords) &&
                                  !TranscriptNonSpeech::strip(segment.text).empty();
            if (eligible && !run.empty() && key == joinedWords &&
                segment.startMilliseconds - segments[run.back()].endMilliseconds <= repeatMaximumGapMilliseconds) {
                run.push_back(index);
                continue;
            }
            closeRun();
            run.clear();
            key.reset();
            if (eligible) {
                run.push_back(index);
                key = joinedWords;
            }
        }
        closeRun();
    }
    if (!anyRemoved) return segments;
    std::vector<TranscriptSegment> kept;
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (!removed[i]) kept.push_back(segments[i]);
    return kept;
}

} // namespace

std::vector<TranscriptSegment> clean(const std::vector<TranscriptSegment>& segments,
                                     const std::optional<std::string>& prompt) {
    const auto echo = prompt ? detail::promptEcho(*prompt) : std::nullopt;
    std::vector<TranscriptSegment> kept;
    kept.reserve(segments.size());
    for (const auto& segment : segments) {
        const auto cleaned = detail::cleanedLine(segment.text, echo ? &*echo : nullptr);
        if (!cleaned) continue;
        if (*cleaned == segment.text) {
            kept.push_back(segment);
        } else {
            auto changed = segment;
            changed.text = text::trimmed(*cleaned);
            kept.push_back(std::move(changed));
        }
    }
    return removingRepeats(kept);
}

bool wouldChange(const std::vector<TranscriptSegment>& segments, const std::optional<std::string>& prompt) {
    return clean(segments, prompt) != segments;
}

TranscriptDocument withoutHallucinations(const TranscriptDocument& document) {
    return TranscriptDocument(document.meetingID, clean(document.segments), document.speakers());
}

std::optional<std::string> cleanedText(std::string_view text, const std::optional<std::string>& prompt) {
    const auto echo = prompt ? detail::promptEcho(*prompt) : std::nullopt;
    return detail::cleanedLine(text, echo ? &*echo : nullptr);
}

} // namespace lumivane::TranscriptHallucinations
