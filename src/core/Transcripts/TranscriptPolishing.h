#pragma once

#include <string>
#include <vector>

namespace lumivane {

// A polisher of clean-transcript paragraphs: one batch of at most `batchCharacterLimit` characters per
// call; the result has as many paragraphs as the batch, or is empty when the reply was unusable.
class TranscriptPolishing {
public:
    virtual ~TranscriptPolishing() = default;
    virtual int batchCharacterLimit() const = 0;
    virtual std::vector<std::string> polish(const std::vector<std::string>& paragraphs) = 0;
};

} // namespace lumivane
