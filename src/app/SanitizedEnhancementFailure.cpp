#include "app/SanitizedEnhancementFailure.h"

#include <cctype>

namespace lumivane {

namespace {

constexpr std::size_t maximumLength = 300;

bool startsWith(std::string_view word, std::string_view prefix) {
    return word.substr(0, prefix.size()) == prefix;
}

// Provider keys start with a known prefix, or are long runs of letters and digits with both in them.
bool looksLikeKey(std::string_view word) {
    for (const char* prefix : {"sk-", "sk_", "xai-", "AIza", "key-"}) {
        if (startsWith(word, prefix) && word.size() > std::string_view(prefix).size() + 8)
            return true;
    }
    if (word.size() < 32)
        return false;
    bool letters = false, digits = false;
    for (const unsigned char c : word) {
        if (std::isalpha(c))
            letters = true;
        else if (std::isdigit(c))
            digits = true;
        else if (c != '-' && c != '_')
            return false;
    }
    return letters && digits;
}

} // namespace

std::string sanitizedEnhancementFailure(std::string_view text) {
    std::string result;
    std::size_t position = 0;
    while (position < text.size()) {
        while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position])))
            ++position;
        const std::size_t start = position;
        while (position < text.size() && !std::isspace(static_cast<unsigned char>(text[position])))
            ++position;
        if (start == position)
            break;
        if (!result.empty())
            result += ' ';
        const auto word = text.substr(start, position - start);
        result += looksLikeKey(word) ? std::string("[key]") : std::string(word);
    }
    if (result.size() > maximumLength) {
        std::size_t cut = maximumLength;
        // Never cut a UTF-8 sequence in half.
        while (cut > 0 && (static_cast<unsigned char>(result[cut]) & 0xC0) == 0x80)
            --cut;
        result.resize(cut);
    }
    return result;
}

} // namespace lumivane
