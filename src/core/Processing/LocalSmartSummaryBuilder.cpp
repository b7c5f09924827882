#include "core/Processing/LocalSmartSummaryBuilder.h"

#include "core/Processing/MeetingTitle.h"
#include "core/Transcription/Timecode.h"
#include "core/Transcription/TranscriptNonSpeech.h"
#include "core/text/UnicodeText.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <unordered_set>

namespace lumivane {

namespace {

bool isTerminal(char32_t c) { return c == U'.' || c == U'?' || c == U'!'; }

const std::unordered_set<std::string>& fillerWords() {
    static const std::unordered_set<std::string> words = {"so", "um", "uh", "like", "yeah", "okay", "right",
                                                          "basically", "actually", "literally", "just", "really",
                                                          "well", "anyway"};
    return words;
}

const std::unordered_set<std::string>& rambleWords() {
    static const std::unordered_set<std::string> words = {"but", "like", "mean", "guess", "kind", "sort",
                                                          "gonna", "actually", "anyway", "whatever", "maybe"};
    return words;
}

const std::unordered_set<std::string>& stopWords() {
    static const std::unordered_set<std::string> words = {
        "about", "after", "again", "also", "because", "been", "before", "being", "could", "from", "have",
        "into", "just", "like", "more", "really", "should", "that", "their", "there", "these", "they",
        "this", "those", "through", "very", "what", "when", "where", "which", "with", "would", "your"};
    return words;
}

const std::unordered_set<std::string>& commonVerbs() {
    static const std::unordered_set<std::string> words = {
        "is", "are", "was", "were", "will", "would", "should", "need", "needs", "have", "has", "had",
        "do", "does", "did", "can", "could", "go", "going", "went", "make", "makes", "made", "take",
        "takes", "took", "get", "gets", "got", "decide", "decided", "agree", "agreed", "ship", "send",
        "write", "review", "build", "add", "remove", "fix", "check", "follow", "plan", "start", "stop",
        "move", "keep"};
    return words;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 4> fillerPhrases = {
    {{"you", "know"}, {"i", "mean"}, {"sort", "of"}, {"kind", "of"}}};

constexpr std::array<std::string_view, 19> leadingHedges = {
    "so, i mean,", "and so,", "but like,", "okay, so,", "well, i mean,", "i guess,", "i mean,",
    "you know,", "so,", "okay,", "well,", "right,", "yeah,", "and,", "but,", "like,",
    "anyway,", "basically,", "actually,"};

constexpr std::array<std::string_view, 10> decisionCues = {
    "we decided", "decision is", "we agreed", "agreed that", "we'll go with", "we will go with",
    "let's go with", "approved", "confirmed that", "settled on"};

constexpr std::array<std::string_view, 13> actionCues = {
    "i will", "i'll", "we will", "we'll", "need to", "needs to", "follow up", "send the", "share the",
    "schedule", "review the", "action item", "next step"};

std::vector<std::string> wordTokens(std::string_view input) {
    std::vector<std::string> tokens;
    std::string current;
    for (char32_t c : text::toUtf32(text::lowercased(input))) {
        if (text::isLetterOrNumber(c)) {
            text::appendUtf8(current, c);
        } else if (!current.empty()) {
            tokens.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

std::set<std::string> keywords(std::string_view input) {
    std::set<std::string> words;
    for (auto& token : wordTokens(input))
        if (text::graphemeCount(token) >= 4 && !stopWords().count(token)) words.insert(std::move(token));
    return words;
}

std::size_t contentWordCount(std::vector<std::string> tokens) {
    for (const auto& [first, second] : fillerPhrases) {
        std::size_t i = 0;
        while (i + 1 < tokens.size()) {
            if (tokens[i] == first && tokens[i + 1] == second) {
                tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i), tokens.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            } else {
                ++i;
            }
        }
    }
    return static_cast<std::size_t>(
        std::count_if(tokens.begin(), tokens.end(), [](const std::string& t) { return !fillerWords().count(t); }));
}

std::string singleLine(std::string_view input, std::string_view fallback) {
    std::string joinedLines;
    for (char32_t c : text::toUtf32(input)) {
        const bool newline = c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
        text::appendUtf8(joinedLines, newline ? U' ' : c);
    }
    auto result = text::trimmed(joinedLines);
    return result.empty() ? std::string(fallback) : result;
}

template <std::size_t N>
bool containsCue(const std::string& normalized, const std::array<std::string_view, N>& cues) {
    return std::any_of(cues.begin(), cues.end(), [&](std::string_view cue) { return text::contains(normalized, cue); });
}

bool isSpaceOrTab(char32_t c) { return c == U' ' || c == U'\t'; }
std::string trimmedSpaces(std::string_view input) {
    const auto chars = text::toUtf32(input);
    std::size_t begin = 0;
    std::size_t end = chars.size();
    while (begin < end && isSpaceOrTab(chars[begin])) ++begin;
    while (end > begin && isSpaceOrTab(chars[end - 1])) --end;
    return text::toUtf8(std::u32string_view(chars).substr(begin, end - begin));
}

struct Candidate {
    int id = 0;
    int64_t startMilliseconds = 0;
    std::string text;
    std::string displayText;
    std::string normalized;
    std::set<std::string> words;
    double disfluency = 0;
    int rambleMarkers = 0;
    std::size_t displayWordCount = 0;

    static std::optional<Candidate> make(int id, int64_t start, std::string_view raw) {
        auto text = text::joined(text::splitOnWhitespace(raw), " ");
        const auto tokens = wordTokens(text);
        if (tokens.size() < 8) return std::nullopt;
        if (text::graphemeCount(text) < 40) return std::nullopt;
        const auto chars = text::toUtf32(text);
        if (chars.empty() || !isTerminal(chars.back())) return std::nullopt;
        const auto content = contentWordCount(tokens);
        if (content < 5) return std::nullopt;
        if (std::none_of(tokens.begin(), tokens.end(), [](const std::string& t) { return commonVerbs().count(t) > 0; }))
            return std::nullopt;
        auto display = LocalSmartSummaryBuilder::tidied(text);
        const auto displayTokens = wordTokens(display).size();
        if (displayTokens < 6) return std::nullopt;
        Candidate candidate;
        candidate.id = id;
        candidate.startMilliseconds = start;
        candidate.normalized = text::lowercased(text);
        candidate.words = keywords(text);
        candidate.disfluency = 1.0 - static_cast<double>(content) / static_cast<double>(tokens.size());
        candidate.rambleMarkers = static_cast<int>(
            std::count_if(tokens.begin(), tokens.end(), [](const std::string& t) { return rambleWords().count(t) > 0; }));
        candidate.displayWordCount = displayTokens;
        candidate.displayText = std::move(display);
        candidate.text = std::move(text);
        return candidate;
    }
};

struct TimedChar {
    char32_t c;
    int64_t time;
};

void flushCandidateBuffer(std::vector<TimedChar>& buffer, std::vector<Candidate>& candidates, int& nextID) {
    std::size_t open = 0;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        if (!isTerminal(buffer[i].c)) continue;
        const bool ends = i + 1 == buffer.size() || text::isWhitespaceOrNewline(buffer[i + 1].c);
        if (!ends) continue;
        std::optional<int64_t> firstTime;
        std::u32string sentence;
        for (std::size_t k = open; k <= i; ++k) {
            if (!firstTime && !text::isWhitespaceOrNewline(buffer[k].c)) firstTime = buffer[k].time;
            sentence.push_back(buffer[k].c);
        }
        if (firstTime) {
            if (auto candidate = Candidate::make(nextID, *firstTime, text::toUtf8(sentence))) {
                candidates.push_back(std::move(*candidate));
                ++nextID;
            }
        }
        open = i + 1;
    }
    buffer.clear();
}

std::vector<Candidate> reconstructCandidates(const std::vector<TranscriptSegment>& segments) {
    std::vector<Candidate> candidates;
    std::vector<TimedChar> buffer;
    int nextID = 0;
    const TranscriptSegment* previous = nullptr;
    for (const auto& segment : segments) {
        if (previous && (segment.channel != previous->channel ||
                         segment.startMilliseconds - previous->endMilliseconds > 8000))
            flushCandidateBuffer(buffer, candidates, nextID);
        if (!buffer.empty()) buffer.push_back({U' ', segment.startMilliseconds});
        for (char32_t c : text::toUtf32(segment.text)) buffer.push_back({c, segment.startMilliseconds});
        previous = &segment;
    }
    flushCandidateBuffer(buffer, candidates, nextID);
    return candidates;
}

bool duplicates(const Candidate& a, const Candidate& b) {
    if (a.words.empty() || b.words.empty()) return a.text == b.text;
    std::size_t shared = 0;
    for (const auto& w : a.words) shared += b.words.count(w);
    const std::size_t together = a.words.size() + b.words.size() - shared;
    return static_cast<double>(shared) / static_cast<double>(together) >= 0.68;
}

template <std::size_t N>
std::vector<Candidate> selectCuePoints(const std::vector<Candidate>& candidates, const std::array<std::string_view, N>& cues,
                                       std::size_t limit) {
    std::vector<Candidate> chosen;
    for (const auto& candidate : candidates) {
        if (chosen.size() >= limit) break;
        if (!containsCue(candidate.normalized, cues)) continue;
        if (candidate.displayWordCount > 58) continue;
        if (std::any_of(chosen.begin(), chosen.end(), [&](const Candidate& c) { return duplicates(candidate, c); })) continue;
        chosen.push_back(candidate);
    }
    return chosen;
}

// `listed` holds the decisions and actions already in the note: a key point that repeats one of them
// would show the same sentence twice.
std::vector<Candidate> selectKeyPoints(const std::vector<Candidate>& candidates, const std::set<std::string>& contextWords,
                                       std::size_t limit, const std::vector<Candidate>& listed) {
    std::vector<const Candidate*> eligible;
    for (const auto& candidate : candidates)
        if (candidate.displayWordCount < 43) eligible.push_back(&candidate);
    struct Scored {
        const Candidate* candidate;
        int score;
    };
    std::vector<Scored> scored;
    const auto count = static_cast<long>(eligible.size());
    for (long position = 0; position < count; ++position) {
        const auto& c = *eligible[static_cast<std::size_t>(position)];
        int score = 0;
        if (position < 2) score += 2;
        if (position >= count - 2) score += 1;
        if (std::any_of(c.text.begin(), c.text.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) score += 1;
        const auto length = text::graphemeCount(c.text);
        if (length >= 45 && length <= 260) score += 2;
        int context = 0;
        for (const auto& word : c.words) context += contextWords.count(word) ? 1 : 0;
        score += 3 * std::min(context, 4);
        if (containsCue(c.normalized, decisionCues)) score += 4;
        if (containsCue(c.normalized, actionCues)) score += 3;
        if (c.disfluency > 0.55) score -= 4;
        else if (c.disfluency > 0.45) score -= 2;
        else if (c.disfluency < 0.3) score += 2;
        if (text::contains(c.text, " -- ")) score -= 2;
        if (c.rambleMarkers >= 4) score -= 4;
        else if (c.rambleMarkers == 3) score -= 2;
        scored.push_back({&c, score});
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.candidate->startMilliseconds < b.candidate->startMilliseconds;
    });
    std::vector<Candidate> chosen;
    for (const auto& entry : scored) {
        if (chosen.size() >= limit) break;
        const auto repeats = [&](const Candidate& c) { return duplicates(*entry.candidate, c); };
        if (std::any_of(chosen.begin(), chosen.end(), repeats) || std::any_of(listed.begin(), listed.end(), repeats))
            continue;
        chosen.push_back(*entry.candidate);
    }
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const Candidate& a, const Candidate& b) { return a.startMilliseconds < b.startMilliseconds; });
    return chosen;
}

std::string chip(int64_t milliseconds) { return " `" + Timecode::format(milliseconds) + "`"; }

} // namespace

std::string LocalSmartSummaryBuilder::tidied(std::string_view input) {
    std::string sentence(input);
    while (true) {
        const auto dashes = sentence.find(" -- ");
        if (dashes == std::string::npos) break;
        auto part = trimmedSpaces(std::string_view(sentence).substr(dashes + 4));
        if (wordTokens(part).size() < 8) break;
        sentence = std::move(part);
    }
    sentence = text::replacingAll(sentence, " -- ", ", ");
    bool cut = true;
    while (cut) {
        cut = false;
        const auto chars = text::toUtf32(sentence);
        for (auto hedge : leadingHedges) {
            if (hedge.size() + 12 >= text::graphemeCount(sentence)) continue;
            if (chars.size() < hedge.size()) continue;
            const auto head = text::lowercased(text::toUtf8(std::u32string_view(chars).substr(0, hedge.size())));
            if (head != hedge) continue;
            sentence = trimmedSpaces(text::toUtf8(std::u32string_view(chars).substr(hedge.size())));
            cut = true;
            break;
        }
    }
    sentence = text::replacingAll(sentence, " ,", ",");
    sentence = text::replacingAll(sentence, ",,", ",");
    sentence = trimmedSpaces(sentence);
    if (sentence.empty()) return std::string(input);
    return text::uppercasedFirst(sentence);
}

std::vector<std::string> LocalSmartSummaryBuilder::weave(const std::vector<TimedLine>& transcript,
                                                         const std::vector<TimedLine>& typed) {
    struct Entry {
        int64_t time;
        int order;
        std::size_t position;
        const std::string* line;
    };
    std::vector<Entry> entries;
    for (const auto& [time, line] : transcript) entries.push_back({time, 0, entries.size(), &line});
    for (const auto& [time, line] : typed) entries.push_back({time, 1, entries.size(), &line});
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.time != b.time) return a.time < b.time;
        if (a.order != b.order) return a.order < b.order;
        return a.position < b.position;
    });
    std::vector<std::string> lines;
    for (const auto& entry : entries) lines.push_back(*entry.line);
    return lines;
}

std::string LocalSmartSummaryBuilder::build(const MeetingMetadata& meeting, const TranscriptDocument& transcript,
                                            const std::vector<RawNote>& rawNotes) const {
    const auto candidates = reconstructCandidates(TranscriptNonSpeech::speechOnly(transcript.segments));

    std::vector<std::string> contextTexts = {meeting.title};
    for (const auto& note : rawNotes) contextTexts.push_back(note.text);
    const auto contextWords = keywords(text::joined(contextTexts, " "));

    const auto decisions = selectCuePoints(candidates, decisionCues, 4);
    const auto isAmong = [](const std::vector<Candidate>& chosen, int id) {
        return std::any_of(chosen.begin(), chosen.end(), [&](const Candidate& c) { return c.id == id; });
    };
    std::vector<Candidate> rest;
    for (const auto& c : candidates)
        if (!isAmong(decisions, c.id)) rest.push_back(c);
    const auto actions = selectCuePoints(rest, actionCues, 5);
    std::vector<Candidate> others;
    for (const auto& c : rest)
        if (!isAmong(actions, c.id)) others.push_back(c);
    std::vector<Candidate> listed = decisions;
    listed.insert(listed.end(), actions.begin(), actions.end());
    const auto keyPoints = selectKeyPoints(others, contextWords, 5, listed);

    std::vector<Candidate> highlights = keyPoints;
    highlights.insert(highlights.end(), decisions.begin(), decisions.end());
    highlights.insert(highlights.end(), actions.begin(), actions.end());
    std::stable_sort(highlights.begin(), highlights.end(),
                     [](const Candidate& a, const Candidate& b) { return a.startMilliseconds < b.startMilliseconds; });

    std::vector<TimedLine> highlightLines;
    for (const auto& h : highlights) highlightLines.emplace_back(h.startMilliseconds, "- " + h.displayText + chip(h.startMilliseconds));

    std::vector<TimedLine> timedNotes;
    std::vector<std::string> untimed;
    for (const auto& note : rawNotes) {
        const auto line = singleLine(note.text, "");
        if (line.empty()) continue;
        if (note.isTimed) timedNotes.emplace_back(note.timestampMilliseconds, "- **" + line + "**" + chip(note.timestampMilliseconds));
        else untimed.push_back("- " + line);
    }
    const auto woven = weave(highlightLines, timedNotes);

    std::vector<std::string> sections;
    if (!MeetingTitle::isAutomatic(meeting.title)) sections.push_back("# " + singleLine(meeting.title, "Untitled meeting"));
    sections.push_back("## " + std::string(highlightsHeading) + "\n\n" +
                       (woven.empty() ? std::string("The transcript did not contain enough clear speech to extract highlights.")
                                      : text::joined(woven, "\n")));
    if (!untimed.empty()) sections.push_back("## Your notes\n\n" + text::joined(untimed, "\n"));
    return text::joined(sections, "\n\n") + "\n";
}

} // namespace lumivane
