#pragma once

#include "core/Models/TranscriptDocument.h"
#include "core/Transcripts/CleanTranscriptDocument.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The local clean pass without any language model: consecutive lines of one speaker become
// paragraphs, the word rules take out fillers, stammers and false starts, sentences get capitals and
// each paragraph a full stop. A paragraph whose cleaned words fail the faithfulness check keeps its
// raw wording.
struct TranscriptCleaner {
    static constexpr std::int64_t paragraphPauseMilliseconds = 8000;
    static constexpr std::size_t paragraphCharacterSoftLimit = 1200;

    struct RawParagraph {
        std::string speaker;
        AudioChannel channel = AudioChannel::microphone;
        std::int64_t startMilliseconds = 0;
        std::vector<std::int64_t> segmentIndices;
        std::string rawText;
        bool operator==(const RawParagraph&) const = default;
    };

    struct Result {
        std::vector<CleanParagraph> paragraphs;
        std::int64_t fellBack = 0;
    };

    static Result clean(const std::vector<TranscriptSegment>& segments);
    static std::vector<RawParagraph> rawParagraphs(const std::vector<TranscriptSegment>& segments);
    // The rule chain, capitals and the final stop for one text; empty when nothing is left.
    static std::string cleanedText(std::string_view text);
    static bool endsSentence(std::string_view text);
};

} // namespace lumivane
