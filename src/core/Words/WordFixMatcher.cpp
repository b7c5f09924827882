#include "core/Words/WordFixMatcher.h"

#include "core/Words/Graphemes.h"

namespace lumivane {

namespace {

bool boundaryBefore(const std::vector<Grapheme>& chars, std::size_t i) {
    if (i == 0) return true;
    const auto& before = chars[i - 1];
    if (before.isWord) return false;
    if (!before.isApostrophe) return true;
    if (i - 1 == 0) return true;
    // An apostrophe inside a word (O'Brien) starts no match.
    return !(chars[i - 2].isWord && i < chars.size() && chars[i].isWord);
}

bool boundaryAfter(const std::vector<Grapheme>& chars, std::size_t k) {
    if (k >= chars.size()) return true;
    if (chars[k].isWord) return false;
    if (!chars[k].isApostrophe) return true;
    if (k + 1 >= chars.size()) return true;
    std::size_t c = k + 1;
    if (chars[c].text == "s" || chars[c].text == "S") {
        if (c + 1 >= chars.size()) return true;
        ++c;
    }
    return !chars[c].isWord;
}

std::optional<std::size_t> matchEnd(const WordFixMatcher::Phrase& phrase, const std::vector<Grapheme>& chars,
                                    std::size_t at) {
    std::size_t pos = at;
    for (std::size_t w = 0; w < phrase.words.size(); ++w) {
        if (w > 0) {
            const std::size_t start = pos;
            while (pos < chars.size() && chars[pos].isWhite) ++pos;
            if (pos == start) return std::nullopt;
        }
        for (const auto& key : phrase.words[w]) {
            if (pos >= chars.size() || chars[pos].lowerKey != key) return std::nullopt;
            ++pos;
        }
    }
    if (phrase.endsWithWordCharacter && !boundaryAfter(chars, pos)) return std::nullopt;
    return pos;
}

std::string joined(const std::vector<Grapheme>& chars, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) out += chars[i].text;
    return out;
}

} // namespace

std::vector<WordFixMatch> WordFixResult::applied() const {
    std::vector<WordFixMatch> out;
    for (const auto& match : matches)
        if (!match.undone) out.push_back(match);
    return out;
}

bool WordFixResult::changed() const {
    for (const auto& match : matches)
        if (!match.undone) return true;
    return false;
}

bool WordFixMatcher::isWord(std::string_view character) {
    const auto chars = graphemesOf(character);
    return !chars.empty() && chars[0].isWord;
}

WordFixMatcher::WordFixMatcher(const std::vector<WordFix>& fixes, const std::optional<Uuid>& folderID) {
    for (const auto& fix : fixes) {
        if (fix.kind != WordFix::Kind::fix) continue;
        const auto normal = fix.normalized();
        if (!normal) continue;
        if (normal->folderID && normal->folderID != folderID) continue;
        for (const auto& heard : normal->heardAs) {
            Phrase phrase;
            std::vector<std::string> word;
            const auto chars = graphemesOf(heard);
            for (const auto& character : chars) {
                if (character.text == " ") {
                    if (!word.empty()) phrase.words.push_back(std::move(word));
                    word.clear();
                } else {
                    word.push_back(character.lowerKey);
                }
            }
            if (!word.empty()) phrase.words.push_back(std::move(word));
            if (phrase.words.empty()) continue;
            phrase.fixID = normal->id;
            phrase.writeAs = normal->writeAs;
            phrase.isFolder = normal->folderID.has_value();
            phrase.updatedAt = normal->updatedAt;
            phrase.endsWithWordCharacter = chars.back().isWord;
            phrases_.push_back(std::move(phrase));
        }
    }
    for (std::size_t index = 0; index < phrases_.size(); ++index)
        byFirstCharacter_[phrases_[index].words[0][0]].push_back(index);
}

WordFixResult WordFixMatcher::apply(std::string_view text) const {
    Counter counter;
    return apply(text, counter);
}

WordFixResult WordFixMatcher::apply(std::string_view text, Counter& counter, const UndoTest& isUndone) const {
    if (phrases_.empty() || text.empty()) return {std::string(text), {}};
    const auto chars = graphemesOf(text);
    std::size_t copied = 0, written = 0;
    std::string output;
    std::vector<WordFixMatch> matches;
    for (std::size_t i = 0; i < chars.size();) {
        std::size_t next = i + 1;
        const auto entry = byFirstCharacter_.find(chars[i].lowerKey);
        if (entry != byFirstCharacter_.end() && boundaryBefore(chars, i)) {
            const Phrase* best = nullptr;
            std::size_t bestEnd = 0;
            for (const auto index : entry->second) {
                const auto& phrase = phrases_[index];
                const auto end = matchEnd(phrase, chars, i);
                if (!end) continue;
                bool wins = !best || *end > bestEnd;
                if (best && *end == bestEnd) {
                    if (phrase.isFolder != best->isFolder) wins = phrase.isFolder;
                    else if (phrase.updatedAt != best->updatedAt) wins = phrase.updatedAt > best->updatedAt;
                    else wins = phrase.fixID.uuidString() < best->fixID.uuidString();
                }
                if (wins) {
                    best = &phrase;
                    bestEnd = *end;
                }
            }
            if (best) {
                next = bestEnd;
                const long long n = counter[best->fixID]++;
                const std::string matched = joined(chars, i, bestEnd);
                if (canonicalKey(matched) != canonicalKey(best->writeAs)) {
                    const bool undone = isUndone && isUndone(best->fixID, n);
                    output += joined(chars, copied, i);
                    const std::size_t outputStart = written + (i - copied);
                    const std::size_t insertedLength = undone ? bestEnd - i : graphemeLength(best->writeAs);
                    output += undone ? matched : best->writeAs;
                    WordFixMatch match{best->fixID,
                                       {i, bestEnd},
                                       {outputStart, outputStart + insertedLength},
                                       matched,
                                       best->writeAs,
                                       n,
                                       undone};
                    written = match.outputRange.upper;
                    copied = bestEnd;
                    matches.push_back(std::move(match));
                }
            }
        }
        i = next;
    }
    if (matches.empty()) return {std::string(text), {}};
    output += joined(chars, copied, chars.size());
    return {std::move(output), std::move(matches)};
}

} // namespace lumivane
