#include "core/Processing/MeetingNotesCleaner.h"

#include "core/text/IcuRegex.h"
#include "core/text/UnicodeText.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <unordered_set>

namespace lumivane::MeetingNotesCleaner {

namespace {

using WordSet = std::unordered_set<std::string>;

const WordSet& topicStopWords() {
    static const WordSet words = {"and", "the", "of", "for", "update", "updates", "status", "discussion", "management",
                                  "assignment", "assignments", "tasks", "request", "confirmation", "approval",
                                  "reporting", "testing", "risk"};
    return words;
}
const WordSet& danglingWords() {
    static const WordSet words = {"deadline", "due", "by", "on", "at", "until"};
    return words;
}
const WordSet& dateWords() {
    static const WordSet words = {"week", "weeks", "day", "days", "month", "monday", "tuesday", "wednesday",
                                  "thursday", "friday", "saturday", "sunday", "today", "tomorrow", "weekend"};
    return words;
}
const WordSet& smallWords() {
    static const WordSet words = {"to", "the", "a", "an", "and", "of", "for", "in", "on", "at", "with"};
    return words;
}
const WordSet& fillerWords() {
    static const WordSet words = {"um", "uh", "like", "man", "so", "yeah", "okay", "right"};
    return words;
}
const WordSet& fillerPairs() {
    static const WordSet words = {"you know", "i mean", "kind of", "sort of"};
    return words;
}
const WordSet& repeatPronouns() {
    static const WordSet words = {"it", "i", "we", "they"};
    return words;
}
const WordSet& notAnOwner() {
    static const WordSet words = {"unknown", "n/a", "na", "none", "nobody", "someone", "tbd", "unassigned", "speaker", "me?"};
    return words;
}
const WordSet& englishOverviews() {
    static const WordSet words = {"summary", "meeting summary", "meeting overview", "overview of the meeting",
                                  "summary of the meeting", "meeting recap", "recap", "tl dr", "tldr", "quick summary",
                                  "executive summary", "brief summary", "summary overview"};
    return words;
}
const WordSet& otherOverviews() {
    static const WordSet words = {
        "ubersicht", "uberblick", "zusammenfassung", "kurzfassung", "kurzubersicht", "meeting zusammenfassung",
        "zusammenfassung des meetings", "zusammenfassung der besprechung", "besprechungsubersicht", "meeting ubersicht",
        "ubersicht uber das meeting", "resumen", "resumen general", "resumen de la reunion", "resumen ejecutivo",
        "vision general", "descripcion general", "panorama general", "vista general", "apercu", "apercu general",
        "resume", "resume de la reunion", "recapitulatif", "synthese", "vue d ensemble", "recap de la reunion"};
    return words;
}

bool isCurrency(char32_t c) { return c == U'$' || c == 0x20AC || c == 0xA3 || c == 0xA5 || c == 0x20B9 || c == 0x20A9; }
bool isSentenceEnd(char32_t c) { return c == U'.' || c == U'!' || c == U'?'; }

std::vector<std::string> wordsOf(std::string_view text) { return text::splitOnWhitespace(normalized(text::lowercased(text))); }

std::string comparisonForm(std::string_view title) { return normalized(text::foldedLowercase(title)); }

bool isOverview(std::string_view title) {
    const auto form = comparisonForm(title);
    return form == "overview" || englishOverviews().count(form) || otherOverviews().count(form);
}

bool isActionSection(std::string_view title) {
    const auto form = normalized(text::lowercased(title));
    return form == "next steps" || form == "actions" || form == "action items";
}

bool isSubset(const std::set<std::string>& a, const std::set<std::string>& b) {
    return std::includes(b.begin(), b.end(), a.begin(), a.end());
}

} // namespace

std::string normalized(std::string_view input) {
    std::string replaced;
    for (char32_t c : text::toUtf32(input)) {
        const bool punctuation = (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_P_MASK) != 0;
        text::appendUtf8(replaced, punctuation ? U' ' : c);
    }
    return text::joined(text::splitOnWhitespace(replaced), " ");
}

bool same(std::string_view a, std::string_view b) {
    const auto na = normalized(text::lowercased(a));
    const auto nb = normalized(text::lowercased(b));
    if (na.empty() || nb.empty()) return false;
    if (na == nb) return true;
    const auto wa = text::splitOnWhitespace(na);
    const auto wb = text::splitOnWhitespace(nb);
    if (wa.size() >= 4 && wb.size() >= 4 && (text::contains(na, nb) || text::contains(nb, na))) return true;
    if (wa.size() < 3 || wb.size() < 3) return false;
    const std::set<std::string> sa(wa.begin(), wa.end());
    const std::set<std::string> sb(wb.begin(), wb.end());
    std::size_t shared = 0;
    for (const auto& w : sa) shared += sb.count(w);
    const std::size_t together = sa.size() + sb.size() - shared;
    return 5 * shared >= 4 * together;
}

bool isDisfluent(std::string_view input) {
    const auto words = wordsOf(input);
    if (words.empty()) return true;
    const std::size_t n = words.size();
    for (std::size_t s = 0; s + 1 < n; ++s) {
        if (words[s + 1] == words[s]) return true;
        const std::size_t remaining = n - s;
        if (remaining < 4) continue;
        for (std::size_t k = 2; k <= remaining / 2; ++k) {
            if (std::equal(words.begin() + static_cast<long>(s), words.begin() + static_cast<long>(s + k),
                           words.begin() + static_cast<long>(s + k)))
                return true;
            if (s + 2 * k + 1 <= n && repeatPronouns().count(words[s + k]) &&
                std::equal(words.begin() + static_cast<long>(s), words.begin() + static_cast<long>(s + k),
                           words.begin() + static_cast<long>(s + k + 1)))
                return true;
        }
    }
    std::size_t fillers = 0;
    for (std::size_t i = 0; i < n;) {
        if (i + 1 < n && fillerPairs().count(words[i] + " " + words[i + 1])) {
            fillers += 2;
            i += 2;
            continue;
        }
        if (fillerWords().count(words[i])) ++fillers;
        ++i;
    }
    if (10 * fillers >= 3 * n) return true;
    const auto chars = text::toUtf32(input);
    if (n <= 2) {
        std::vector<std::u32string> pieces;
        std::u32string current;
        for (char32_t c : chars) {
            if (text::isLetterOrNumber(c)) {
                current.push_back(c);
            } else if (!current.empty()) {
                pieces.push_back(current);
                current.clear();
            }
        }
        if (!current.empty()) pieces.push_back(current);
        bool capitalised = false;
        for (std::size_t i = 1; i < pieces.size(); ++i)
            if (u_isupper(static_cast<UChar32>(pieces[i][0]))) capitalised = true;
        const bool number = std::any_of(chars.begin(), chars.end(), text::isNumber);
        const bool currency = std::any_of(chars.begin(), chars.end(), isCurrency);
        if (!number && !currency && !capitalised) return true;
    }
    for (std::size_t i = chars.size(); i > 0; --i) {
        if (!isSentenceEnd(chars[i - 1])) continue;
        const auto after = wordsOf(text::toUtf8(std::u32string_view(chars).substr(i)));
        return after.size() == 1 || after.size() == 2;
    }
    return false;
}

bool hasDateOrDuration(std::string_view input) {
    for (char32_t c : text::toUtf32(input))
        if (text::isNumber(c)) return true;
    for (const auto& word : wordsOf(input))
        if (dateWords().count(word)) return true;
    return false;
}

std::string withoutParenthesizedNames(std::string_view input) {
    static const text::IcuRegex names("\\([A-Z][a-z]+(?: [A-Z][a-z]+)*\\)");
    static const text::IcuRegex spaces("  +");
    if (!names.find(input)) return std::string(input);
    return text::trimmed(spaces.replaceAll(names.replaceAll(input, ""), " "));
}

std::set<std::string> topicWords(std::string_view title) {
    std::set<std::string> words;
    for (auto& word : text::splitOnWhitespace(normalized(text::lowercased(withoutParenthesizedNames(title)))))
        if (!topicStopWords().count(word)) words.insert(std::move(word));
    return words;
}

std::optional<std::string> validOwner(const std::optional<std::string>& owner) {
    if (!owner) return std::nullopt;
    auto value = text::trimmed(*owner);
    const auto bracket = [](char c) { return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}'; };
    while (!value.empty() && bracket(value.front())) value.erase(0, 1);
    while (!value.empty() && bracket(value.back())) value.pop_back();
    value = text::trimmed(value);
    if (value.empty() || notAnOwner().count(text::lowercased(value))) return std::nullopt;
    return value;
}

std::vector<std::int64_t> union_(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b) {
    std::set<std::int64_t> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    return {all.begin(), all.end()};
}

MeetingNotesPoint repairDanglingDeadline(const MeetingNotesPoint& point) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= point.text.size()) {
        const auto space = point.text.find(' ', start);
        const auto word = point.text.substr(start, space == std::string::npos ? std::string::npos : space - start);
        if (!word.empty()) words.push_back(word);
        if (space == std::string::npos) break;
        start = space + 1;
    }
    if (words.empty()) return point;
    const auto chars = text::toUtf32(words.back());
    std::size_t b = 0, e = chars.size();
    const auto punct = [](char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_P_MASK) != 0; };
    while (b < e && punct(chars[b])) ++b;
    while (e > b && punct(chars[e - 1])) --e;
    const auto last = text::lowercased(text::toUtf8(std::u32string_view(chars).substr(b, e - b)));
    if (!danglingWords().count(last)) return point;
    words.pop_back();
    auto repaired = point;
    repaired.text = text::joined(words, " ");
    for (auto it = repaired.details.begin(); it != repaired.details.end(); ++it) {
        if (!hasDateOrDuration(it->text)) continue;
        repaired.text += " (" + text::trimmed(it->text) + ")";
        repaired.sourceIDs = union_(repaired.sourceIDs, it->sourceIDs);
        repaired.details.erase(it);
        break;
    }
    return repaired;
}

MeetingNotesPoint cleanDetails(const MeetingNotesPoint& point) {
    auto result = point;
    result.details.clear();
    const auto pointText = normalized(text::lowercased(point.text));
    for (const auto& detail : point.details) {
        const auto trimmedText = text::trimmed(detail.text);
        if (trimmedText.empty()) continue;
        const auto detailText = normalized(text::lowercased(trimmedText));
        const auto words = text::splitOnWhitespace(detailText);
        const bool folded = text::contains(pointText, detailText) ||
                            ((words.size() == 1 || words.size() == 2) && smallWords().count(words.front())) ||
                            isDisfluent(trimmedText) ||
                            std::any_of(result.details.begin(), result.details.end(),
                                        [&](const MeetingNotesDetail& kept) { return same(kept.text, trimmedText); });
        if (folded) {
            result.sourceIDs = union_(result.sourceIDs, detail.sourceIDs);
            continue;
        }
        result.details.push_back({trimmedText, detail.sourceIDs});
    }
    return result;
}

std::vector<MeetingNotesPoint> deduplicate(const std::vector<MeetingNotesPoint>& points) {
    std::vector<MeetingNotesPoint> result;
    for (const auto& original : points) {
        auto point = original;
        point.text = text::trimmed(point.text);
        if (point.text.empty()) continue;
        point = cleanDetails(repairDanglingDeadline(point));
        const auto earlier = std::find_if(result.begin(), result.end(),
                                          [&](const MeetingNotesPoint& kept) { return same(kept.text, point.text); });
        if (earlier != result.end()) {
            earlier->sourceIDs = union_(earlier->sourceIDs, point.sourceIDs);
            earlier->details.insert(earlier->details.end(), point.details.begin(), point.details.end());
            *earlier = cleanDetails(*earlier);
            continue;
        }
        result.push_back(std::move(point));
    }
    return result;
}

MeetingNotesPoint uniqueDetails(const MeetingNotesPoint& point, std::set<std::string>& shown) {
    auto result = point;
    result.details.clear();
    for (const auto& detail : point.details) {
        const auto key = normalized(text::lowercased(detail.text));
        if (shown.insert(key).second) {
            result.details.push_back(detail);
        } else {
            result.sourceIDs = union_(result.sourceIDs, detail.sourceIDs);
        }
    }
    return result;
}

bool hasOverview(const MeetingNotes& notes) {
    return std::any_of(notes.topics.begin(), notes.topics.end(), [](const MeetingNotesTopic& t) { return isOverview(t.title); });
}

std::optional<std::string> overviewTitle(std::string_view title) {
    const auto form = comparisonForm(title);
    if (form == "overview" || englishOverviews().count(form)) return std::string("Overview");
    if (otherOverviews().count(form)) return std::string(title);
    return std::nullopt;
}

MeetingNotes clean(const MeetingNotes& notes) {
    struct Merged {
        std::string title;
        std::vector<MeetingNotesPoint> points;
        std::set<std::string> words;
    };
    std::vector<Merged> merged;
    for (const auto& topic : notes.topics) {
        auto title = withoutParenthesizedNames(topic.title);
        if (englishOverviews().count(comparisonForm(title))) title = "Overview";
        Merged incoming{title, deduplicate(topic.points), topicWords(title)};
        const auto matches = [&](const Merged& k) {
            if (isOverview(k.title) || isOverview(incoming.title)) return isOverview(k.title) && isOverview(incoming.title);
            if (isActionSection(k.title) || isActionSection(incoming.title) || k.words.empty() || incoming.words.empty())
                return normalized(text::lowercased(k.title)) == normalized(text::lowercased(incoming.title));
            if (isSubset(k.words, incoming.words) || isSubset(incoming.words, k.words)) return true;
            for (const auto& w : k.words)
                if (incoming.words.count(w) && text::graphemeCount(w) > 3) return true;
            return false;
        };
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < merged.size(); ++i)
            if (matches(merged[i])) found.push_back(i);
        if (found.empty()) {
            merged.push_back(std::move(incoming));
            continue;
        }
        auto& k = merged[found.front()];
        if (text::graphemeCount(text::trimmed(incoming.title)) < text::graphemeCount(text::trimmed(k.title)) &&
            !incoming.words.empty() && isSubset(incoming.words, topicWords(k.title)) && !isOverview(incoming.title))
            k.title = incoming.title;
        for (std::size_t m = 1; m < found.size(); ++m) {
            auto& further = merged[found[m]];
            k.points.insert(k.points.end(), further.points.begin(), further.points.end());
            k.words.insert(further.words.begin(), further.words.end());
        }
        auto points = k.points;
        points.insert(points.end(), incoming.points.begin(), incoming.points.end());
        k.points = deduplicate(points);
        k.words.insert(incoming.words.begin(), incoming.words.end());
        for (std::size_t m = found.size(); m-- > 1;) merged.erase(merged.begin() + static_cast<long>(found[m]));
    }

    std::vector<Merged> overviews, actionTopics, others;
    for (auto& topic : merged) {
        if (isOverview(topic.title)) overviews.push_back(std::move(topic));
        else if (isActionSection(topic.title)) actionTopics.push_back(std::move(topic));
        else others.push_back(std::move(topic));
    }
    const auto shared = [](const std::string& a, const std::string& b) {
        const auto wa = topicWords(a);
        const auto wb = topicWords(b);
        std::size_t count = 0;
        for (const auto& w : wa) count += wb.count(w);
        return count;
    };
    while (others.size() > 7) {
        std::size_t a = 0;
        for (std::size_t i = 1; i < others.size(); ++i)
            if (others[i].points.size() < others[a].points.size()) a = i;
        std::size_t c;
        if (a == 0) c = 1;
        else if (a + 1 < others.size() && shared(others[a].title, others[a + 1].title) > shared(others[a].title, others[a - 1].title))
            c = a + 1;
        else c = a - 1;
        auto points = others[c].points;
        points.insert(points.end(), others[a].points.begin(), others[a].points.end());
        others[c].points = deduplicate(points);
        others.erase(others.begin() + static_cast<long>(a));
    }

    std::vector<MeetingNotesTopic> topics;
    for (auto* group : {&overviews, &others, &actionTopics})
        for (auto& t : *group) topics.push_back({t.title, t.points});

    const std::size_t overviewIndex = overviews.empty() ? topics.size() : 0;
    for (std::size_t i = 0; i < topics.size(); ++i) {
        if (i == overviewIndex) continue;
        std::vector<MeetingNotesPoint> kept;
        for (const auto& point : topics[i].points) {
            bool repeated = false;
            for (std::size_t j = 0; j < i && !repeated; ++j) {
                if (j == overviewIndex) continue;
                for (const auto& earlier : topics[j].points)
                    if (same(earlier.text, point.text)) repeated = true;
            }
            if (!repeated) kept.push_back(point);
        }
        topics[i].points = std::move(kept);
    }
    std::erase_if(topics, [](const MeetingNotesTopic& t) { return t.points.empty(); });

    MeetingNotes result;
    result.title = notes.title;
    result.decisions = deduplicate(notes.decisions);
    result.questions = deduplicate(notes.questions);
    std::set<std::string> shown;
    for (auto& topic : topics)
        for (auto& point : topic.points) point = uniqueDetails(point, shown);
    for (auto& point : result.decisions) point = uniqueDetails(point, shown);
    for (auto& point : result.questions) point = uniqueDetails(point, shown);
    result.topics = std::move(topics);

    for (const auto& action : notes.actions) {
        const auto what = text::trimmed(action.what);
        if (what.empty()) continue;
        const auto owner = validOwner(action.owner);
        const auto earlier = std::find_if(result.actions.begin(), result.actions.end(),
                                          [&](const MeetingNotesAction& kept) { return same(kept.what, what); });
        if (earlier != result.actions.end()) {
            if (!earlier->owner) earlier->owner = owner;
            earlier->sourceIDs = union_(earlier->sourceIDs, action.sourceIDs);
            continue;
        }
        result.actions.push_back({what, owner, action.sourceIDs});
    }
    return result;
}

} // namespace lumivane::MeetingNotesCleaner
