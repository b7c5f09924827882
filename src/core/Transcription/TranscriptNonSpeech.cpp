#include "core/Transcription/TranscriptNonSpeech.h"

#include "core/text/UnicodeText.h"

#include <array>

namespace lumivane::TranscriptNonSpeech {

const std::unordered_set<std::string>& labels() {
    static const std::unordered_set<std::string> set = {
        "blank audio", "silence", "no speech", "no audio", "pause", "music", "music playing",
        "background music", "soft music", "upbeat music", "gentle music", "dramatic music",
        "instrumental music", "noise", "background noise", "static", "sound", "sounds", "sound effect", "beep",
        "beeping", "buzzing", "clicking", "typing", "keyboard clicking", "wind", "footsteps", "phone ringing",
        "ringing", "bell", "door closes", "whistling", "inaudible", "unintelligible", "indistinct",
        "indistinct chatter", "crosstalk", "mumbling", "mumbles", "speaking foreign language",
        "speaking in foreign language", "foreign language", "laughter", "laughs", "laughing", "chuckles",
        "chuckling", "applause", "clapping", "cough", "coughs", "coughing", "sigh", "sighs", "sighing",
        "breathing", "clears throat", "throat clearing", "sniffs"};
    return set;
}

bool isLabel(std::string_view inner) {
    auto text = text::lowercased(inner);
    text = text::replacingAll(text, "_", " ");
    text = text::replacingAll(text, "-", " ");
    text = text::trimmed(text);
    if (!text.empty() && text.back() == '.') text.pop_back();
    const auto words = text::splitOnWhitespace(text);
    if (words.empty()) return false;
    return labels().count(text::joined(words, " ")) > 0;
}

std::string tidiedAfterRemoval(std::string_view input) {
    auto text = text::joined(text::splitOnWhitespace(input), " ");
    static constexpr std::array<std::string_view, 6> marks = {",", ".", "!", "?", ";", ":"};
    for (auto mark : marks) text = text::replacingAll(text, std::string(" ") + std::string(mark), mark);
    std::size_t start = 0;
    while (start < text.size() &&
           (text[start] == ',' || text[start] == ';' || text[start] == ':' || text[start] == ' '))
        ++start;
    return text.substr(start);
}

std::optional<std::string> removingBracketedSpans(std::string_view input,
                                                  const std::function<bool(std::string_view inner)>& removes) {
    if (input.empty() || (!text::contains(input, "[") && !text::contains(input, "("))) return std::nullopt;
    const auto chars = text::toUtf32(input);
    std::u32string output;
    bool removed = false;
    std::size_t i = 0;
    while (i < chars.size()) {
        const char32_t c = chars[i];
        if (c != U'[' && c != U'(') {
            output.push_back(c);
            ++i;
            continue;
        }
        const char32_t closer = c == U'[' ? U']' : U')';
        std::size_t j = i + 1;
        while (j < chars.size() && chars[j] != closer && chars[j] != U'[' && chars[j] != U'(') ++j;
        if (j < chars.size() && chars[j] == closer && removes(text::toUtf8(std::u32string_view(chars).substr(i + 1, j - i - 1)))) {
            output.push_back(U' ');
            removed = true;
            i = j + 1;
        } else {
            output.push_back(c);
            ++i;
        }
    }
    if (!removed) return std::nullopt;
    return text::toUtf8(output);
}

std::string strip(std::string_view input) {
    const auto removed = removingBracketedSpans(input, [](std::string_view inner) { return isLabel(inner); });
    if (!removed) return std::string(input);
    auto tidy = tidiedAfterRemoval(*removed);
    if (!text::containsLetterOrNumber(tidy)) return {};
    return tidy;
}

std::vector<TranscriptSegment> speechOnly(const std::vector<TranscriptSegment>& segments) {
    std::vector<TranscriptSegment> kept;
    kept.reserve(segments.size());
    for (const auto& segment : segments) {
        auto stripped = strip(segment.text);
        if (stripped == segment.text) {
            kept.push_back(segment);
        } else if (!stripped.empty()) {
            auto changed = segment;
            changed.text = text::trimmed(stripped);
            kept.push_back(std::move(changed));
        }
    }
    return kept;
}

std::vector<TranscriptSegment> speechSegments(const TranscriptDocument& document) { return speechOnly(document.segments); }

TranscriptDocument speechOnly(const TranscriptDocument& document) {
    return TranscriptDocument(document.meetingID, speechOnly(document.segments), document.speakers());
}

} // namespace lumivane::TranscriptNonSpeech
