#pragma once

#include "core/Models/TranscriptDocument.h"

#include <string>
#include <string_view>

namespace lumivane {

// Adds and removes the parts that surround a written note: the verbatim transcript section at its end
// and a provenance quote line at its top.
namespace NotesComposer {

inline constexpr std::string_view transcriptMarker = "<summary>Full transcript (verbatim)</summary>";

// The note with the transcript's speech lines appended as a collapsible section; an earlier section
// is replaced, so composing twice leaves one.
std::string compose(std::string_view enhancedMarkdown, const TranscriptDocument& transcript);

std::string strippingTranscript(std::string_view note);
std::string strippingTrailingTranscriptSection(std::string_view note);
std::string strippingPreamble(std::string_view note);

} // namespace NotesComposer
} // namespace lumivane
