#pragma once

#include "core/Models/TranscriptDocument.h"
#include "core/OnDeviceNotes/NumberedSentence.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// Splits transcript segments into sentences numbered 1, 2, 3 … over the whole transcript. The same
// segments always give the same ids, so stored notes that cite ids stay valid for them.
namespace TranscriptSentenceSplitter {

std::vector<NumberedSentence> split(const std::vector<TranscriptSegment>& segments);

// The raw pieces of one text: ".", "!" and "?" end a piece, except a "." between two digits.
std::vector<std::string> splitOnTerminalPunctuation(std::string_view text);

} // namespace TranscriptSentenceSplitter
} // namespace lumivane
