#include "core/Words/WordFixHints.h"

#include "core/Words/Graphemes.h"
#include "core/base/Text.h"
#include "core/text/UnicodeText.h"

#include <algorithm>
#include <set>

namespace lumivane {

namespace {

std::string firstCharacters(std::string_view text, std::size_t count) {
    return text::prefixGraphemes(text, count);
}

} // namespace

std::vector<WordFix> WordFixHints::orderedEntries(const std::vector<WordFix>& fixes, const std::optional<Uuid>& folderID) {
    std::vector<WordFix> usable;
    for (const auto& fix : fixes) {
        auto normal = fix.normalized();
        if (!normal) continue;
        if (normal->folderID && normal->folderID != folderID) continue;
        usable.push_back(std::move(*normal));
    }
    std::stable_sort(usable.begin(), usable.end(), [](const WordFix& a, const WordFix& b) {
        if (a.pinned != b.pinned) return a.pinned;
        if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
        return a.id.uuidString() < b.id.uuidString();
    });
    std::vector<WordFix> ordered;
    std::set<std::string> seen;
    for (auto& fix : usable)
        if (seen.insert(lowercased(fix.writeAs)).second) ordered.push_back(std::move(fix));
    return ordered;
}

std::vector<std::string> WordFixHints::orderedTerms(const std::vector<WordFix>& fixes, const std::optional<Uuid>& folderID) {
    std::vector<std::string> terms;
    for (const auto& fix : orderedEntries(fixes, folderID)) terms.push_back(fix.writeAs);
    return terms;
}

std::vector<std::string> WordFixHints::contextualStrings(const std::vector<WordFix>& fixes,
                                                         const std::optional<Uuid>& folderID) {
    auto terms = orderedTerms(fixes, folderID);
    if (terms.size() > contextualStringLimit) terms.resize(contextualStringLimit);
    return terms;
}

std::optional<std::string> WordFixHints::whisperPrompt(const std::vector<WordFix>& fixes,
                                                       const std::optional<Uuid>& folderID,
                                                       const std::vector<std::string>& extraTerms) {
    auto terms = orderedTerms(fixes, folderID);
    std::set<std::string> seen;
    for (const auto& term : terms) seen.insert(lowercased(term));
    for (const auto& extra : extraTerms) {
        const auto cleaned = WordFix::cleanedPhrase(extra);
        if (cleaned.empty() || !seen.insert(lowercased(cleaned)).second) continue;
        terms.push_back(cleaned);
    }
    if (terms.empty()) return std::nullopt;
    std::string prompt = std::string(whisperPrefix) + terms[0];
    std::size_t length = graphemeLength(prompt);
    if (length > whisperLimit) return firstCharacters(prompt, whisperLimit);
    for (std::size_t i = 1; i < terms.size(); ++i) {
        const std::string piece = ", " + terms[i];
        const std::size_t pieceLength = graphemeLength(piece);
        if (length + pieceLength > whisperLimit) break;
        prompt += piece;
        length += pieceLength;
    }
    return prompt;
}

std::optional<std::string> WordFixHints::aiLine(const std::vector<WordFix>& fixes, const std::optional<Uuid>& folderID) {
    const auto entries = orderedEntries(fixes, folderID);
    if (entries.empty()) return std::nullopt;
    std::string line = aiLinePrefix;
    std::size_t length = graphemeLength(line);
    for (std::size_t i = 0; i < entries.size() && i < aiEntryLimit; ++i) {
        const auto& entry = entries[i];
        std::string piece = i == 0 ? "" : "; ";
        piece += entry.writeAs;
        if (entry.kind == WordFix::Kind::fix) {
            piece += " (may be heard as ";
            for (std::size_t j = 0; j < entry.heardAs.size(); ++j) piece += (j ? ", " : "") + entry.heardAs[j];
            piece += ")";
        }
        const std::size_t pieceLength = graphemeLength(piece);
        if (length + pieceLength > aiLineLimit) {
            if (i == 0) return std::nullopt;
            break;
        }
        line += piece;
        length += pieceLength;
    }
    return line;
}

} // namespace lumivane
