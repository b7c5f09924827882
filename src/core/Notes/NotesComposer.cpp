#include "core/Notes/NotesComposer.h"

#include "core/Transcription/Timecode.h"
#include "core/Transcription/TranscriptNonSpeech.h"
#include "core/text/UnicodeText.h"

#include <optional>
#include <vector>

namespace lumivane::NotesComposer {

std::string compose(std::string_view enhancedMarkdown, const TranscriptDocument& transcript) {
    auto note = text::trimmed(enhancedMarkdown);
    if (text::contains(note, transcriptMarker)) note = strippingTranscript(note);
    std::vector<std::string> lines;
    for (const auto& segment : TranscriptNonSpeech::speechOnly(transcript.segments))
        lines.push_back("**" + Timecode::format(segment.startMilliseconds) + " \u00b7 " + segment.speaker + ":** " +
                        segment.text);
    return note + "\n\n<details>\n" + std::string(transcriptMarker) + "\n\n" + text::joined(lines, "\n\n") +
           "\n\n</details>";
}

std::string strippingTranscript(std::string_view note) {
    const auto text = text::trimmed(note);
    const auto marker = text.find(transcriptMarker);
    if (marker == std::string::npos) return text;
    const auto details = std::string_view(text).substr(0, marker).rfind("<details>");
    const auto cut = details == std::string_view::npos ? marker : details;
    return text::trimmed(std::string_view(text).substr(0, cut));
}

namespace {

struct Line {
    std::size_t start;
    std::string_view text;
};

// Lines cut at every newline character, with byte offsets of their starts.
std::vector<Line> linesOf(std::string_view text) {
    std::vector<Line> lines;
    const auto chars = text::toUtf32(text);
    std::size_t byte = 0;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        std::string encoded;
        text::appendUtf8(encoded, c);
        const bool isBreak = c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
        if (isBreak) {
            lines.push_back({lineStart, text.substr(lineStart, byte - lineStart)});
            if (c == 0x0D && i + 1 < chars.size() && chars[i + 1] == 0x0A) {
                ++i;
                byte += 1;
            }
            byte += encoded.size();
            lineStart = byte;
        } else {
            byte += encoded.size();
        }
    }
    lines.push_back({lineStart, text.substr(lineStart)});
    return lines;
}

std::string endTrimmed(std::string_view line) { return text::trimmedEnd(line, text::isWhiteSpaceProperty); }

std::optional<std::size_t> trailingSectionStart(std::string_view text) {
    const auto lines = linesOf(text);
    long i = static_cast<long>(lines.size()) - 1;
    while (i >= 0 && endTrimmed(lines[static_cast<std::size_t>(i)].text).empty()) --i;
    if (i < 0 || endTrimmed(lines[static_cast<std::size_t>(i)].text) != "</details>") return std::nullopt;
    --i;
    while (i >= 0 && endTrimmed(lines[static_cast<std::size_t>(i)].text) != transcriptMarker) --i;
    if (i < 0) return std::nullopt;
    --i;
    while (i >= 0 && endTrimmed(lines[static_cast<std::size_t>(i)].text).empty()) --i;
    if (i < 0 || endTrimmed(lines[static_cast<std::size_t>(i)].text) != "<details>") return std::nullopt;
    return lines[static_cast<std::size_t>(i)].start;
}

// Notes written here say "this computer"; notes from the phone or older builds say "this Mac".
bool isProvenanceWording(std::string_view line) {
    return text::contains(line, "Built entirely on this Mac") || text::contains(line, "Built entirely on this computer");
}

} // namespace

std::string strippingTrailingTranscriptSection(std::string_view note) {
    std::string text(note);
    while (const auto start = trailingSectionStart(text))
        text = text::trimmedEnd(std::string_view(text).substr(0, *start), text::isWhiteSpaceProperty);
    return text;
}

std::string strippingPreamble(std::string_view note) {
    std::vector<std::string> retained;
    bool onlyTopSoFar = true;
    std::size_t start = 0;
    while (true) {
        const auto end = note.find('\n', start);
        const auto line = note.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        const auto trimmedLine = text::trimmedHorizontal(line);
        const bool provenance = text::startsWith(trimmedLine, ">") && isProvenanceWording(line);
        if (!(provenance && onlyTopSoFar)) {
            retained.emplace_back(line);
            if (!(trimmedLine.empty() || text::startsWith(line, "#"))) onlyTopSoFar = false;
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return text::trimmed(text::joined(retained, "\n"));
}

} // namespace lumivane::NotesComposer
