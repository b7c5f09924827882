#include "core/Transcripts/FaithfulnessCheck.h"

#include "core/Transcripts/TranscriptWordRules.h"
#include "core/base/Text.h"
#include "core/text/UnicodeText.h"

#include <algorithm>
#include <map>

namespace lumivane {

namespace {

std::vector<std::string> canonical(const std::vector<std::string>& tokens) {
    std::vector<std::string> out;
    out.reserve(tokens.size());
    for (const auto& token : tokens)
        out.push_back(nfcNormalized(token));
    return out;
}

bool holdsNumber(std::string_view token) {
    for (char32_t scalar : text::toUtf32(token))
        if (text::isNumber(scalar))
            return true;
    return false;
}

} // namespace

FaithfulnessCheck::Verdict FaithfulnessCheck::compare(const std::vector<std::string>& expectedTokens,
                                                      const std::vector<std::string>& actualTokens) {
    const auto expected = canonical(expectedTokens);
    const auto actual = canonical(actualTokens);
    if (expected == actual)
        return {};
    auto sortedExpected = expected;
    auto sortedActual = actual;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    std::sort(sortedActual.begin(), sortedActual.end());
    if (sortedExpected == sortedActual)
        return {Verdict::Kind::reordered, {}, {}};

    std::map<std::string, long long> tally;
    for (const auto& token : expected)
        ++tally[token];
    for (const auto& token : actual)
        --tally[token];
    std::vector<std::size_t> lost;
    std::vector<std::size_t> gained;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (tally[expected[i]] > 0)
            lost.push_back(i);
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (tally[actual[i]] < 0)
            gained.push_back(i);

    const std::string* lostNumber = nullptr;
    const std::string* gainedNumber = nullptr;
    for (auto i : lost)
        if (holdsNumber(expectedTokens[i])) {
            lostNumber = &expectedTokens[i];
            break;
        }
    for (auto i : gained)
        if (holdsNumber(actualTokens[i])) {
            gainedNumber = &actualTokens[i];
            break;
        }
    if (lostNumber || gainedNumber)
        return {Verdict::Kind::changedNumber, lostNumber ? *lostNumber : std::string(),
                gainedNumber ? *gainedNumber : std::string()};
    if (!lost.empty())
        return {Verdict::Kind::droppedWord, expectedTokens[lost.front()], {}};
    if (!gained.empty())
        return {Verdict::Kind::addedWord, actualTokens[gained.front()], {}};
    return {Verdict::Kind::reordered, {}, {}};
}

FaithfulnessCheck::Verdict FaithfulnessCheck::verify(std::string_view raw, std::string_view clean) {
    return compare(TranscriptWordRules::reducedTokens(raw), TranscriptWordRules::tokens(clean));
}

} // namespace lumivane
