#pragma once

#include "core/Models/TranscriptDocument.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// Timestamps in the tool's output that cannot be used; the parser never repairs a time.
class WhisperJSONError : public std::runtime_error {
public:
    enum class Case { invalidTimestamp, reversedTimestamp };

    static WhisperJSONError invalidTimestamp(int segment, const std::string& from, const std::string& to);
    static WhisperJSONError reversedTimestamp(int segment, int64_t startMilliseconds, int64_t endMilliseconds);

    Case errorCase() const { return case_; }
    int segment() const { return segment_; }

private:
    WhisperJSONError(Case value, int segment, const std::string& message)
        : std::runtime_error(message), case_(value), segment_(segment) {}
    Case case_;
    int segment_;
};

// One JSON output file of a whisper.cpp-compatible tool as transcript lines of one channel.
namespace WhisperJSONParser {

// Throws JSONDecodingError for text that is not the tool's output shape, WhisperJSONError for bad times.
std::vector<TranscriptSegment> parse(std::string_view bytes, AudioChannel channel);

} // namespace WhisperJSONParser
} // namespace lumivane
