#include "core/Transcripts/TranscriptCleaner.h"

#include "core/Transcription/TranscriptNonSpeech.h"
#include "core/Transcripts/FaithfulnessCheck.h"
#include "core/Transcripts/TranscriptWordRules.h"
#include "core/base/Text.h"
#include "core/text/Graphemes.h"
#include "core/text/UnicodeText.h"

#include <algorithm>
#include <set>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace lumivane {

namespace {

bool isSentenceEndCharacter(std::string_view character) {
    return character == "." || character == "?" || character == "!" || character == "\u2026";
}

bool hasProperty(std::string_view character, UProperty property) {
    return !character.empty() &&
           u_hasBinaryProperty(static_cast<UChar32>(text::firstScalar(character)), property);
}

std::string uppercased(std::string_view character) {
    auto converted = icu::UnicodeString::fromUTF8(
        icu::StringPiece(character.data(), static_cast<int32_t>(character.size())));
    converted.toUpper(icu::Locale::getRoot());
    std::string out;
    converted.toUTF8String(out);
    return out;
}

bool isAbbreviation(const WordItem& item) {
    static const std::set<std::string> abbreviations{"mr",  "mrs", "ms",  "dr", "st", "vs",
                                                     "etc", "inc", "ltd", "jr", "sr"};
    if (item.trailing != ".")
        return false;
    if (item.core.find('.') != std::string::npos && text::containsLetter(item.core))
        return true;
    return abbreviations.contains(TranscriptWordRules::norm(item.core));
}

void capitalize(std::vector<WordItem>& items) {
    bool sentenceStart = true;
    for (auto& item : items) {
        auto characters = text::graphemes(item.core);
        if (sentenceStart && !characters.empty() && hasProperty(characters.front(), UCHAR_LOWERCASE) &&
            std::none_of(characters.begin() + 1, characters.end(),
                         [](const std::string& c) { return hasProperty(c, UCHAR_UPPERCASE); })) {
            characters.front() = uppercased(characters.front());
            item.core = text::joined(characters, "");
        }
        if (item.core == "i") {
            item.core = "I";
        } else if (characters.size() >= 2 && characters[0] == "i" && characters[1] == "'" &&
                   std::all_of(characters.begin() + 2, characters.end(),
                               [](const std::string& c) { return hasProperty(c, UCHAR_LOWERCASE); })) {
            item.core = "I" + item.core.substr(1);
        }
        sentenceStart = TranscriptWordRules::hasSentenceEnd(item.trailing) && !isAbbreviation(item);
    }
}

void finish(std::vector<WordItem>& items) {
    auto& last = items.back();
    if (TranscriptWordRules::hasSentenceEnd(last.trailing))
        return;
    std::string trailing = ".";
    for (const auto& character : text::graphemes(last.trailing))
        if (character == ")" || character == "]" || character == "}" || character == "\"" ||
            character == "\u201D")
            trailing += character;
    last.trailing = std::move(trailing);
}

} // namespace

bool TranscriptCleaner::endsSentence(std::string_view input) {
    const auto characters = text::graphemes(input);
    for (auto it = characters.rbegin(); it != characters.rend(); ++it) {
        const auto& character = *it;
        if (text::isWhiteSpaceProperty(text::firstScalar(character)) || character == "\"" ||
            character == "'" || character == "\u201D" || character == "\u2019" || character == ")" ||
            character == "]")
            continue;
        return isSentenceEndCharacter(character);
    }
    return false;
}

std::vector<TranscriptCleaner::RawParagraph>
TranscriptCleaner::rawParagraphs(const std::vector<TranscriptSegment>& segments) {
    std::vector<RawParagraph> result;
    bool open = false;
    RawParagraph current;
    std::vector<std::string> pieces;
    std::string joinedText;
    std::int64_t latest = 0;
    const auto close = [&] {
        if (!open)
            return;
        current.rawText = joinedText;
        result.push_back(std::move(current));
        current = {};
        pieces.clear();
        joinedText.clear();
        open = false;
    };
    for (std::size_t index = 0; index < segments.size(); ++index) {
        const auto& segment = segments[index];
        auto spoken = trimmedWhitespaceAndNewlines(TranscriptNonSpeech::strip(segment.text));
        if (spoken.empty())
            continue;
        if (open) {
            const bool otherVoice = segment.speaker != current.speaker || segment.channel != current.channel;
            const bool pause = segment.startMilliseconds - latest >= paragraphPauseMilliseconds;
            // Checked in this order so a paragraph without sentence ends never pays for counting.
            const bool full = !otherVoice && !pause && endsSentence(pieces.back()) &&
                              graphemeCount(joinedText + " " + spoken) > paragraphCharacterSoftLimit;
            if (otherVoice || pause || full)
                close();
        }
        if (!open) {
            open = true;
            current.speaker = segment.speaker;
            current.channel = segment.channel;
            current.startMilliseconds = segment.startMilliseconds;
            latest = std::max(segment.startMilliseconds, segment.endMilliseconds);
        }
        current.segmentIndices.push_back(static_cast<std::int64_t>(index));
        if (!joinedText.empty())
            joinedText += ' ';
        joinedText += spoken;
        pieces.push_back(std::move(spoken));
        latest = std::max({latest, segment.startMilliseconds, segment.endMilliseconds});
    }
    close();
    return result;
}

std::string TranscriptCleaner::cleanedText(std::string_view input) {
    auto items = TranscriptWordRules::cleanedItems(input);
    if (items.empty())
        return {};
    capitalize(items);
    finish(items);
    return TranscriptWordRules::text(items);
}

TranscriptCleaner::Result TranscriptCleaner::clean(const std::vector<TranscriptSegment>& segments) {
    Result result;
    for (auto& raw : rawParagraphs(segments)) {
        auto text = cleanedText(raw.rawText);
        if (!FaithfulnessCheck::verify(raw.rawText, text).isFaithful()) {
            text = raw.rawText;
            ++result.fellBack;
        }
        if (text.empty())
            continue;
        result.paragraphs.emplace_back(std::move(raw.speaker), raw.startMilliseconds, std::move(text),
                                       std::move(raw.segmentIndices));
    }
    return result;
}

} // namespace lumivane
