#include "core/AIProviders/SSELineSplitter.h"


#include <unicode/unistr.h>

namespace lumivane {

namespace {

// UTF-8 with every ill-formed sequence replaced by U+FFFD.
std::string repairedUtf8(const std::vector<std::uint8_t>& bytes) {
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(raw.data(), static_cast<int32_t>(raw.size())));
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

} // namespace

std::string SSELineSplitter::complete() {
    std::string line = repairedUtf8(buffer_);
    buffer_.clear();  // keeps its capacity for the next line
    return line;
}

std::optional<std::string> SSELineSplitter::append(std::uint8_t byte) {
    if (byte == 13) {
        afterCR_ = true;
        return complete();
    }
    if (byte == 10) {
        if (afterCR_) {
            afterCR_ = false;
            return std::nullopt;
        }
        return complete();
    }
    afterCR_ = false;
    buffer_.push_back(byte);
    return std::nullopt;
}

std::optional<std::string> SSELineSplitter::finish() {
    afterCR_ = false;
    if (buffer_.empty()) return std::nullopt;
    return complete();
}

std::vector<std::string> SSELineSplitter::lines(std::string_view bytes) {
    SSELineSplitter splitter;
    std::vector<std::string> result;
    for (const char c : bytes)
        if (auto line = splitter.append(static_cast<std::uint8_t>(c))) result.push_back(std::move(*line));
    if (auto last = splitter.finish()) result.push_back(std::move(*last));
    return result;
}

} // namespace lumivane
