#include "core/Transcripts/TranscriptTurns.h"

#include "core/text/UnicodeText.h"

#include <optional>

namespace lumivane {

namespace {

bool isCollapsible(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Runs of space, tab, line feed and carriage return become one space and go from the ends; other
// white space stays as it is.
std::string collapsed(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (const char c : text) {
        if (isCollapsible(c)) {
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace)
            out += ' ';
        pendingSpace = false;
        out += c;
    }
    return out;
}

} // namespace

std::vector<TranscriptTurns::Turn>
TranscriptTurns::numberWithMembers(const std::vector<TranscriptSegment>& segments) {
    std::vector<Turn> turns;
    struct Open {
        std::int64_t start;
        std::string speaker;
        std::vector<std::string> texts;
        std::vector<std::size_t> members;
    };
    std::optional<Open> open;
    const auto close = [&] {
        if (!open)
            return;
        turns.push_back(Turn{NumberedSentence{static_cast<std::int64_t>(turns.size()) + 1, open->start,
                                              open->speaker, text::joined(open->texts, " ")},
                             std::move(open->members)});
        open.reset();
    };
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& segment = segments[i];
        auto text = collapsed(segment.text);
        if (text.empty())
            continue;
        const auto& speaker = segment.speaker;
        if (!open || open->speaker != speaker ||
            segment.startMilliseconds - open->start >= maximumMilliseconds) {
            close();
            open = Open{segment.startMilliseconds, speaker, {}, {}};
        }
        open->texts.push_back(std::move(text));
        open->members.push_back(i);
    }
    close();
    return turns;
}

std::vector<NumberedSentence> TranscriptTurns::number(const std::vector<TranscriptSegment>& segments) {
    std::vector<NumberedSentence> list;
    for (auto& turn : numberWithMembers(segments))
        list.push_back(std::move(turn.turn));
    return list;
}

std::string TranscriptTurns::line(const NumberedSentence& turn) {
    return std::to_string(turn.id) + ". " + turn.speaker + ": " + turn.text;
}

} // namespace lumivane
