#include "core/Words/WordFix.h"

#include "core/base/Text.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace lumivane {

namespace {

bool isControlScalar(UChar32 c) { return c < 32 || (c >= 127 && c <= 159); }

// A user-perceived character that separates words: white space (judged by its first scalar, so a
// CR LF pair counts) or one holding any control scalar.
bool isSeparator(const icu::UnicodeString& text, int32_t start, int32_t end)
{
    if (u_isUWhiteSpace(text.char32At(start))) {
        return true;
    }
    for (int32_t i = start; i < end; i = text.moveIndex32(i, 1)) {
        if (isControlScalar(text.char32At(i))) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string_view rawValue(WordFix::Kind kind)
{
    return kind == WordFix::Kind::spelling ? "spelling" : "fix";
}

template <>
std::optional<WordFix::Kind> fromRaw<WordFix::Kind>(std::string_view raw)
{
    if (raw == "fix") {
        return WordFix::Kind::fix;
    }
    if (raw == "spelling") {
        return WordFix::Kind::spelling;
    }
    return std::nullopt;
}

WordFix::WordFix(Uuid id, Kind kind, std::vector<std::string> heardAs, std::string writeAs,
                 std::optional<Uuid> folderID, bool pinned, bool learned, Instant createdAt,
                 std::optional<Instant> updatedAt)
    : id(id), kind(kind), heardAs(std::move(heardAs)), writeAs(std::move(writeAs)), folderID(folderID),
      pinned(pinned), learned(learned), createdAt(createdAt), updatedAt(updatedAt.value_or(createdAt))
{
}

std::string WordFix::cleanedPhrase(std::string_view phrase)
{
    const auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(phrase.data(), static_cast<int32_t>(phrase.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        return std::string(phrase);
    }
    characters->setText(text);
    icu::UnicodeString out;
    bool pendingBlank = false;
    for (int32_t start = characters->first(), end = characters->next(); end != icu::BreakIterator::DONE;
         start = end, end = characters->next()) {
        if (isSeparator(text, start, end)) {
            pendingBlank = !out.isEmpty();
            continue;
        }
        if (pendingBlank) {
            out.append(u' ');
            pendingBlank = false;
        }
        out.append(text, start, end - start);
    }
    std::string result;
    out.toUTF8String(result);
    return result;
}

std::optional<WordFix> WordFix::normalized() const
{
    WordFix entry = *this;
    entry.writeAs = cleanedPhrase(writeAs);
    if (entry.writeAs.empty() || graphemeCount(entry.writeAs) > maximumPhraseLength) {
        return std::nullopt;
    }
    entry.heardAs.clear();
    if (kind == Kind::spelling) {
        return entry;
    }
    std::vector<std::string> seen;
    for (const auto& phrase : heardAs) {
        auto cleaned = cleanedPhrase(phrase);
        if (cleaned.empty() || graphemeCount(cleaned) > maximumPhraseLength) {
            continue;
        }
        auto folded = lowercased(cleaned);
        if (std::find(seen.begin(), seen.end(), folded) != seen.end()) {
            continue;
        }
        seen.push_back(std::move(folded));
        entry.heardAs.push_back(std::move(cleaned));
    }
    if (entry.heardAs.empty() || entry.heardAs.size() > maximumHeardAsCount) {
        return std::nullopt;
    }
    return entry;
}

} // namespace lumivane
