#pragma once

#include <string>
#include <string_view>

namespace lumivane {

// Adds and removes the parts that surround a written note: the verbatim transcript section at its end
// and a provenance quote line at its top.
namespace NotesComposer {

inline constexpr std::string_view transcriptMarker = "<summary>Full transcript (verbatim)</summary>";

std::string strippingTranscript(std::string_view note);
std::string strippingTrailingTranscriptSection(std::string_view note);
std::string strippingPreamble(std::string_view note);

} // namespace NotesComposer
} // namespace lumivane
