#include "core/Ask/AskContextBuilder.h"

#include "core/Transcription/Timecode.h"
#include "core/base/InternetDate.h"
#include "core/base/Text.h"
#include "core/json/ISO8601Date.h"
#include "core/text/Graphemes.h"
#include "core/text/IcuRegex.h"
#include "core/text/UnicodeText.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <memory>

namespace lumivane {

namespace {

using Builder = AskContextBuilder;

bool isLetterMarkOrNumber(char32_t c) {
    const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool laterFirst(const Builder::Candidate& a, const Builder::Candidate& b) {
    if (a.startedAt.secondsSince1970() != b.startedAt.secondsSince1970())
        return a.startedAt.secondsSince1970() > b.startedAt.secondsSince1970();
    return a.meetingID.uuidString() < b.meetingID.uuidString();
}

} // namespace

Builder::Candidate Builder::Candidate::withoutTranscript() const {
    return Candidate{meetingID, title, startedAt, {}, {}};
}

std::string Builder::withNewlinesAsSpaces(const std::string& text) {
    std::u32string out;
    for (const char32_t c : text::toUtf32(text)) out += text::isLineBreak(c) ? U' ' : c;
    return text::toUtf8(out);
}

std::string Builder::oneLineTitle(const std::string& title) {
    return text::prefixGraphemes(withNewlinesAsSpaces(title), 160);
}

std::string Builder::formattedDate(Instant date, const DisplayCalendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = calendar.locale.empty() ? icu::Locale::getDefault() : icu::Locale(calendar.locale.c_str());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return ISO8601Date::format(date);
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("EEEMMMdyjmm"), status);
    if (U_FAILURE(status)) return ISO8601Date::format(date);
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return ISO8601Date::format(date);
    if (!calendar.timeZone.empty())
        format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone)));
    icu::UnicodeString formatted;
    format.format(static_cast<UDate>(date.secondsSince1970() * 1000.0), formatted);
    std::string out;
    formatted.toUTF8String(out);
    return out;
}

std::string Builder::Candidate::label(const DisplayCalendar& calendar) const {
    return oneLineTitle(title) + " (" + formattedDate(startedAt, calendar) + ")";
}

std::string Builder::Candidate::timestampLabel() const {
    return oneLineTitle(title) + " (" + ISO8601Date::format(startedAt) + ")";
}

bool Builder::Candidate::isNamed(const std::string& heading, const DisplayCalendar& calendar) const {
    const auto key = headingKey(heading);
    if (key.empty()) return false;
    return key == headingKey(label(calendar)) || key == headingKey(timestampLabel());
}

std::vector<std::string> Builder::searchWords(const std::string& question) {
    static const std::set<std::string> stopWords{
        "a",    "an",   "and",  "are",  "as",   "at",    "be",   "by",    "did",   "do",    "does",
        "for",  "from", "how",  "i",    "in",   "is",    "it",   "me",    "my",    "of",    "on",
        "or",   "our",  "that", "the",  "their", "this", "to",   "was",   "we",    "were",  "what",
        "when", "where", "which", "who", "why",  "with", "you",  "your"};
    std::vector<std::string> words;
    std::set<std::string> seen;
    std::u32string current;
    const auto flush = [&] {
        if (current.empty()) return;
        const auto word = text::toUtf8(current);
        current.clear();
        if (stopWords.count(word) || !seen.insert(word).second) return;
        words.push_back(word);
    };
    for (const char32_t c : text::toUtf32(lowercased(question))) {
        if (isLetterMarkOrNumber(c))
            current += c;
        else
            flush();
    }
    flush();
    return words;
}

std::vector<Builder::Candidate> Builder::selectedCandidates(const std::vector<Candidate>& candidates) {
    std::vector<Candidate> matched;
    for (const auto& candidate : candidates)
        if (!candidate.matchingTimestamps.empty()) matched.push_back(candidate);
    std::stable_sort(matched.begin(), matched.end(), [](const Candidate& a, const Candidate& b) {
        if (a.matchingTimestamps.size() != b.matchingTimestamps.size())
            return a.matchingTimestamps.size() > b.matchingTimestamps.size();
        return laterFirst(a, b);
    });
    if (matched.size() > static_cast<std::size_t>(meetingLimit)) matched.resize(meetingLimit);
    std::stable_sort(matched.begin(), matched.end(), laterFirst);
    return matched;
}

std::vector<TranscriptSegment> Builder::contextLines(const Candidate& candidate) {
    std::vector<TranscriptSegment> segments = candidate.segments;
    std::stable_sort(segments.begin(), segments.end(), [](const TranscriptSegment& a, const TranscriptSegment& b) {
        return a.startMilliseconds < b.startMilliseconds;
    });
    std::vector<std::size_t> hits;
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (candidate.matchingTimestamps.count(segments[i].startMilliseconds)) hits.push_back(i);
    if (hits.empty()) return {};
    std::set<std::size_t> chosen;
    for (std::size_t i = 0; i < hits.size() && chosen.size() < static_cast<std::size_t>(lineLimit); ++i)
        chosen.insert(hits[i]);
    for (const auto hit : hits) {
        if (chosen.size() >= static_cast<std::size_t>(lineLimit)) break;
        if (hit > 0 && chosen.size() < static_cast<std::size_t>(lineLimit)) chosen.insert(hit - 1);
        if (hit + 1 < segments.size() && chosen.size() < static_cast<std::size_t>(lineLimit)) chosen.insert(hit + 1);
    }
    std::vector<TranscriptSegment> lines;
    for (const auto position : chosen) lines.push_back(segments[position]);
    return lines;
}

std::string Builder::transcriptLine(const TranscriptSegment& segment) {
    return "[" + Timecode::format(segment.startMilliseconds) + " " + segment.speaker + "] " +
           withNewlinesAsSpaces(segment.text);
}

std::string Builder::build(const std::string& question, const std::vector<Candidate>& candidates,
                           const DisplayCalendar& calendar) {
    if (searchWords(question).empty()) return "";
    const auto selected = selectedCandidates(candidates);
    if (selected.empty()) return "";
    const long long n = static_cast<long long>(selected.size());
    const long long budget = (characterBudget + 2 - 2 * n) / n;
    std::vector<std::string> sections;
    for (const auto& candidate : selected) {
        const auto lines = contextLines(candidate);
        if (lines.empty()) continue;
        std::string section = "## " + candidate.label(calendar) + "\n";
        long long sectionLength = static_cast<long long>(graphemeCount(section));
        for (const auto& segment : lines) {
            const std::string line = transcriptLine(segment);
            const long long length = static_cast<long long>(graphemeCount(line));
            const long long room = budget - sectionLength - 1;
            if (length <= 64) {
                if (length > room) break;
                section += line + "\n";
                sectionLength += length + 1;
                continue;
            }
            if (room <= 63) break;
            if (length <= room) {
                section += line + "\n";
                sectionLength += length + 1;
                continue;
            }
            section += text::prefixGraphemes(line, static_cast<std::size_t>(room)) + "\n";
            sectionLength += room + 1;
            break;
        }
        sections.push_back(text::prefixGraphemes(section, static_cast<std::size_t>(budget)));
    }
    std::string evidence;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (i) evidence += "\n\n";
        evidence += sections[i];
    }
    return evidence;
}

std::string Builder::headingKey(const std::string& heading) {
    std::u32string key;
    for (const char32_t c : text::toUtf32(lowercased(heading)))
        if (isLetterMarkOrNumber(c)) key += c;
    return text::toUtf8(key);
}

std::string Builder::readableHeading(const std::string& heading, const DisplayCalendar& calendar) {
    static const text::IcuRegex stamp(
        "\\((\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(?:\\.\\d+)?(?:Z|[+-]\\d{2}:?\\d{2}))\\)");
    // Walk the matches left to right, replacing each readable one; the result is the same as from the
    // last to the first, since replacements never overlap.
    std::string out;
    std::string rest = heading;
    while (true) {
        const auto match = stamp.firstMatch(rest);
        if (!match) break;
        const std::string& whole = (*match)[0];
        const auto at = rest.find(whole);
        if (at == std::string::npos) break;
        out += rest.substr(0, at);
        auto date = parseInternetDate((*match)[1], false);
        if (!date) date = parseInternetDate((*match)[1], true);
        out += date ? "(" + formattedDate(*date, calendar) + ")" : whole;
        rest = rest.substr(at + whole.size());
    }
    return out + rest;
}

std::vector<Builder::AnswerSection> Builder::answerSections(const std::string& markdown,
                                                            const std::vector<Candidate>& sources,
                                                            const DisplayCalendar& calendar) {
    std::vector<AnswerSection> sections;
    const Candidate* current = nullptr;
    std::vector<std::string> collected;
    const auto close = [&] {
        std::string joinedText;
        for (std::size_t i = 0; i < collected.size(); ++i) {
            if (i) joinedText += "\n";
            joinedText += collected[i];
        }
        const auto trimmed = trimmedWhitespaceAndNewlines(joinedText);
        if (trimmed.empty()) return;
        AnswerSection section{trimmed, std::nullopt, {}};
        if (current) {
            section.meetingID = current->meetingID;
            section.segments = current->segments;
        }
        sections.push_back(std::move(section));
    };
    for (const auto& line : text::splitAtLineBreaks(markdown)) {
        if (line.starts_with("## ")) {
            close();
            const std::string headingText = text::trimmedHorizontal(line.substr(3));
            std::vector<const Candidate*> named;
            for (const auto& source : sources)
                if (source.isNamed(headingText, calendar)) named.push_back(&source);
            current = named.size() == 1 ? named.front() : nullptr;
            collected = {"## " + (current ? current->label(calendar) : readableHeading(headingText, calendar))};
        } else {
            collected.push_back(line);
        }
    }
    close();
    return sections;
}

} // namespace lumivane
