#include "core/Library/MeetingLanguage.h"

#include "core/base/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <set>

namespace lumivane {
namespace {

template <typename Visit>
void forEachScalar(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0) visit(c);
    }
}

bool isAlphabetic(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) != 0; }

void appendScalar(std::string& out, UChar32 c) {
    char buffer[4];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buffer), length, 4, c, error);
    if (!error) out.append(buffer, static_cast<std::size_t>(length));
}

const std::vector<std::set<std::string>>& normalizedWordSets() {
    static const std::vector<std::set<std::string>> sets = [] {
        std::vector<std::set<std::string>> result;
        for (const auto& [name, words] : MeetingLanguage::commonWords()) {
            std::set<std::string> set;
            for (const auto& word : words) set.insert(nfcNormalized(word));
            result.push_back(std::move(set));
        }
        return result;
    }();
    return sets;
}

} // namespace

const std::vector<std::pair<std::string, std::vector<std::string>>>& MeetingLanguage::commonWords() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> table{
        {"English", {"the", "and", "is", "are", "that", "this", "with", "you", "we", "have", "what", "was", "but", "they",
                     "will", "it's", "there", "about", "just", "yeah"}},
        {"Spanish", {"el", "los", "las", "y", "es", "una", "pero", "del", "está", "muy", "también", "qué", "eso", "esto",
                     "hay", "vamos", "pues", "bueno", "entonces", "sí"}},
        {"French", {"le", "les", "et", "est", "une", "des", "du", "pour", "pas", "ce", "qui", "dans", "sur", "avec", "nous",
                    "vous", "c'est", "je", "mais", "oui", "ça", "très"}},
        {"German", {"der", "die", "das", "und", "ist", "nicht", "ich", "wir", "ein", "eine", "zu", "mit", "auf", "den",
                    "dem", "auch", "noch", "wie", "aber", "sind", "haben", "wird"}},
        {"Portuguese", {"não", "uma", "com", "muito", "você", "isso", "então", "mas", "é", "os", "da", "ao", "nós",
                        "vocês", "tem", "também", "já", "ainda", "pra", "fazer"}},
        {"Italian", {"il", "che", "di", "non", "è", "per", "sono", "gli", "della", "anche", "questo", "quindi", "perché",
                     "molto", "ci", "ho", "abbiamo", "allora", "cosa", "bene"}},
        {"Dutch", {"het", "een", "van", "dat", "niet", "ik", "wij", "zijn", "voor", "maar", "ook", "nog", "wel", "dus",
                   "heb", "hebben", "kunnen", "goed", "deze", "naar"}},
        {"Polish", {"nie", "jest", "się", "że", "tak", "jak", "ale", "czy", "już", "dla", "mamy", "bardzo", "będzie",
                    "tylko", "co", "mnie", "tego", "jestem", "są", "może"}},
        {"Turkish", {"bir", "ve", "bu", "için", "çok", "ama", "var", "yok", "olarak", "daha", "şey", "evet", "ben", "biz",
                     "sen", "mi", "gibi", "şimdi", "tamam"}},
    };
    return table;
}

std::optional<std::string> MeetingLanguage::promptLanguage(const std::optional<std::string>& chosen,
                                                           const std::vector<TranscriptSegment>& segments) {
    if (chosen) {
        auto trimmed = trimmedWhitespaceAndNewlines(*chosen);
        if (!trimmed.empty()) return trimmed;
    }
    return name(segments);
}

std::optional<std::string> MeetingLanguage::name(const std::vector<TranscriptSegment>& segments) {
    std::string text;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) text += ' ';
        text += segments[i].text;
    }
    return nameOfText(text);
}

std::optional<std::string> MeetingLanguage::nameOfText(std::string_view input) {
    const auto text = lowercased(input);
    long letters = 0, kana = 0, han = 0, hangul = 0, cyrillic = 0, arabic = 0, devanagari = 0;
    forEachScalar(text, [&](UChar32 c) {
        if (!isAlphabetic(c)) return;
        ++letters;
        if (c >= 0x3040 && c <= 0x30FF) ++kana;
        if ((c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)) ++han;
        if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7A3)) ++hangul;
        if (c >= 0x0400 && c <= 0x04FF) ++cyrillic;
        if ((c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F)) ++arabic;
        if (c >= 0x0900 && c <= 0x097F) ++devanagari;
    });
    if (letters < minimumLetters) return std::nullopt;
    if (kana * 10 >= letters && (kana + han) * 2 >= letters) return "Japanese";
    if (han * 2 >= letters) return "Chinese";
    if (hangul * 2 >= letters) return "Korean";
    if (cyrillic * 2 >= letters) return "Russian";
    if (arabic * 2 >= letters) return "Arabic";
    if (devanagari * 2 >= letters) return "Hindi";

    const auto& sets = normalizedWordSets();
    std::vector<long> hits(sets.size(), 0);
    for (const auto& word : words(text)) {
        const auto normalized = nfcNormalized(word);
        for (std::size_t i = 0; i < sets.size(); ++i) {
            if (sets[i].count(normalized)) ++hits[i];
        }
    }
    std::size_t winner = 0;
    for (std::size_t i = 1; i < hits.size(); ++i) {
        if (hits[i] > hits[winner]) winner = i;
    }
    long second = 0;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        if (i != winner) second = std::max(second, hits[i]);
    }
    const long best = hits[winner];
    if (best >= minimumHits && best * 2 >= second * 3) return commonWords()[winner].first;
    return std::nullopt;
}

std::vector<std::string> MeetingLanguage::words(std::string_view text) {
    std::vector<std::string> result;
    std::string current;
    auto finish = [&] {
        const auto first = current.find_first_not_of('\'');
        if (first != std::string::npos) {
            const auto last = current.find_last_not_of('\'');
            result.push_back(current.substr(first, last - first + 1));
        }
        current.clear();
    };
    forEachScalar(text, [&](UChar32 c) {
        if (c == 0x27 || c == 0x2019) {
            current += '\'';
        } else if ((c >= 0x0300 && c <= 0x036F) || isAlphabetic(c)) {
            appendScalar(current, c);
        } else {
            finish();
        }
    });
    finish();
    return result;
}

} // namespace lumivane
