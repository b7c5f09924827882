#pragma once

#include "core/OnDeviceNotes/NumberedSentence.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// Reads a note streamed as Markdown whose bullets end in citation markers (sentence ids in brackets, or
// a timecode in backticks), line by line as it arrives. Headings become sections; points and two levels
// of sub-bullets are kept, each line's marker replaced by a timecode chip of the earliest cited sentence;
// lines whose citation does not resolve are dropped and counted. Pieces may split a line anywhere.
class StreamingNoteParser {
public:
    struct Section {
        std::string title;
        std::vector<std::string> lines;
        bool operator==(const Section&) const = default;
    };

    struct Citation {
        std::string body;
        std::vector<std::int64_t> ids;
        std::optional<std::int64_t> timecode;
        bool operator==(const Citation&) const = default;
    };

    struct Bullet {
        int indent = 0;
        std::string text;
        bool operator==(const Bullet&) const = default;
    };

    explicit StreamingNoteParser(const std::vector<NumberedSentence>& sentences);

    // True when a section was completed by this piece.
    bool append(std::string_view piece);
    // The final Markdown; nothing when the note is empty.
    std::optional<std::string> finish();

    const std::vector<Section>& visibleSections() const { return closed; }
    std::string visibleMarkdown() const { return render(closed); }
    std::int64_t droppedUnresolved() const { return dropped_; }
    const std::set<std::int64_t>& citedIDs() const { return cited_; }
    std::int64_t receivedCharacters() const { return received_; }

    static std::optional<std::vector<std::int64_t>> parseIDs(std::string_view text);
    static Citation splitCitation(std::string_view text);
    static std::string ownerTag(std::string_view text);
    static std::optional<std::string> heading(std::string_view line);
    static std::optional<Bullet> bullet(std::string_view line);
    static bool endsInUnreadableIDs(std::string_view text);
    static std::string checkboxed(const std::string& text, const std::optional<std::string>& sectionTitle);
    static std::string render(const std::vector<Section>& sections);

    // Completed sections; other writers read them directly.
    std::vector<Section> closed;

private:
    enum class Outcome { cited, held, dropped };
    struct Read {
        Outcome outcome;
        std::string text;
    };

    void read(std::string line);
    void readPoint(const std::string& text);
    void readNested(const std::string& text, int level);
    Read cite(const std::string& text);

    std::map<std::int64_t, NumberedSentence> byID_;
    std::map<std::int64_t, NumberedSentence> bySecond_;
    std::string pending_;
    std::optional<Section> current_;
    std::optional<int> droppedLevel_;
    std::optional<std::string> heldPoint_;
    std::optional<std::string> heldDetail_;
    std::optional<int> detailIndent_;
    std::int64_t dropped_ = 0;
    std::set<std::int64_t> cited_;
    std::int64_t received_ = 0;
};

// Whether a note written from the sentences known early still fits the final transcript: every sentence
// it cites must start at the same time and read the same in the final sentences.
namespace EarlyNoteAlignment {
bool linesUp(const std::set<std::int64_t>& cited, const std::vector<NumberedSentence>& early,
             const std::vector<NumberedSentence>& final);
} // namespace EarlyNoteAlignment

} // namespace lumivane
