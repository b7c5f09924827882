#pragma once

#include "core/Models/TranscriptDocument.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace lumivane {

// Non-speech labels in brackets ("[BLANK_AUDIO]", "(applause)"): the system's common view of what
// was said leaves them out wherever transcript text is shown, searched, counted or sent to a writer.
namespace TranscriptNonSpeech {

// The whole vocabulary of labels, lower case.
const std::unordered_set<std::string>& labels();

// The text with whole-label bracket spans removed and the rest tidied; the same text, untouched,
// when nothing was removed; empty when nothing but labels and punctuation was there.
std::string strip(std::string_view text);

// The segments that hold speech, labels removed; times, channel and speaker unchanged.
std::vector<TranscriptSegment> speechOnly(const std::vector<TranscriptSegment>& segments);

// The document's speech lines, and a copy of the document holding only those.
std::vector<TranscriptSegment> speechSegments(const TranscriptDocument& document);
TranscriptDocument speechOnly(const TranscriptDocument& document);

// True when the text between a pair of brackets is one whole label.
bool isLabel(std::string_view inner);

// Collapses blanks, pulls punctuation back onto its word and drops leading separators.
std::string tidiedAfterRemoval(std::string_view text);

// Replaces with a space every innermost "[…]" or "(…)" span whose inner text `removes` accepts;
// nothing when no span was removed.
std::optional<std::string> removingBracketedSpans(std::string_view text,
                                                  const std::function<bool(std::string_view inner)>& removes);

} // namespace TranscriptNonSpeech
} // namespace lumivane
