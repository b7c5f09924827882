#include "core/Words/WordFixSearch.h"

#include "core/Words/Graphemes.h"
#include "core/Words/WordFixMatcher.h"
#include "core/base/Text.h"

#include <set>

namespace lumivane {

namespace {

// Lower-cased words: cut at every character that is not a word character.
std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (const auto& character : graphemesOf(lowercased(text))) {
        if (character.isWord) {
            word += character.text;
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

bool isPartOf(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    if (part.empty() || part.size() > whole.size()) return false;
    for (std::size_t start = 0; start + part.size() <= whole.size(); ++start) {
        bool same = true;
        for (std::size_t i = 0; i < part.size() && same; ++i) same = part[i] == whole[start + i];
        if (same) return true;
    }
    return false;
}

} // namespace

std::vector<std::string> WordFixSearch::alternateQueries(std::string_view rawQuery, const std::vector<WordFix>& fixes,
                                                         std::size_t limit) {
    const std::string query = trimmedWhitespaceAndNewlines(rawQuery);
    if (query.empty()) return {};
    std::set<std::string> used{lowercased(query)};
    std::vector<std::string> result;
    const auto queryWords = wordsOf(query);
    const auto add = [&](const std::string& candidate) {
        const auto cleaned = WordFix::cleanedPhrase(candidate);
        if (!cleaned.empty() && used.insert(lowercased(cleaned)).second) result.push_back(cleaned);
        return result.size() >= limit;
    };
    for (const auto& fix : fixes) {
        if (fix.kind != WordFix::Kind::fix) continue;
        const auto normal = fix.normalized();
        if (!normal) continue;
        for (const auto& heard : normal->heardAs) {
            const WordFix backwards(Uuid::random(), WordFix::Kind::fix, {normal->writeAs}, heard, std::nullopt, false,
                                    false, normal->createdAt);
            const auto applied = WordFixMatcher({backwards}, std::nullopt).apply(query);
            if (applied.changed()) {
                if (add(applied.text)) return result;
            } else if (isPartOf(queryWords, wordsOf(normal->writeAs))) {
                if (add(heard)) return result;
            }
        }
    }
    return result;
}

std::vector<WordFix> WordFixMigration::spellings(const std::vector<std::string>& terms,
                                                 const std::vector<WordFix>& existing, Instant now) {
    std::set<std::string> taken;
    for (const auto& fix : existing)
        if (!fix.folderID) taken.insert(lowercased(fix.writeAs));
    std::vector<WordFix> made;
    for (std::size_t position = 0; position < terms.size(); ++position) {
        const auto cleaned = WordFix::cleanedPhrase(terms[position]);
        if (cleaned.empty() || graphemeLength(cleaned) > WordFix::maximumPhraseLength) continue;
        if (!taken.insert(lowercased(cleaned)).second) continue;
        const Instant at = now + static_cast<double>(position);
        made.emplace_back(Uuid::random(), WordFix::Kind::spelling, std::vector<std::string>{}, cleaned, std::nullopt,
                          false, false, at, at);
    }
    return made;
}

} // namespace lumivane
