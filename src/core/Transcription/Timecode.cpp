#include "core/Transcription/Timecode.h"

#include "core/text/UnicodeText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace lumivane::Timecode {

std::string format(int64_t milliseconds) {
    const int64_t clamped = milliseconds < 0 ? 0 : milliseconds;
    const int64_t hours = clamped / 3'600'000;
    const int64_t wholeSeconds = clamped / 1000;
    const int64_t minutes = (wholeSeconds % 3600) / 60;
    const int64_t seconds = wholeSeconds % 60;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(seconds));
    return buffer;
}

namespace {
// A whole piece as a decimal number: no blanks, nothing left over.
std::optional<double> readNumber(const std::string& piece) {
    if (piece.empty()) return std::nullopt;
    const unsigned char first = static_cast<unsigned char>(piece.front());
    if (first == ' ' || (first >= '\t' && first <= '\r')) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(piece.c_str(), &end);
    if (end != piece.c_str() + piece.size()) return std::nullopt;
    return value;
}
} // namespace

std::optional<int64_t> parse(std::string_view text) {
    const auto prepared = text::replacingAll(text::trimmed(text), ",", ".");
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const auto colon = prepared.find(':', start);
        pieces.push_back(prepared.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (pieces.size() != 3) return std::nullopt;
    const auto hours = readNumber(pieces[0]);
    const auto minutes = readNumber(pieces[1]);
    const auto seconds = readNumber(pieces[2]);
    if (!hours || !minutes || !seconds) return std::nullopt;
    if (!std::isfinite(*hours) || !std::isfinite(*minutes) || !std::isfinite(*seconds)) return std::nullopt;
    if (*hours < 0 || std::floor(*hours) != *hours) return std::nullopt;
    if (*minutes < 0 || *minutes >= 60 || std::floor(*minutes) != *minutes) return std::nullopt;
    if (*seconds < 0 || *seconds >= 60) return std::nullopt;
    const double milliseconds = (*hours * 3600 + *minutes * 60 + *seconds) * 1000;
    if (!(milliseconds < 9223372036854775808.0)) return std::nullopt;
    const double rounded = std::round(milliseconds);
    if (!(rounded < 9223372036854775808.0)) return std::nullopt;
    return static_cast<int64_t>(rounded);
}

} // namespace lumivane::Timecode
