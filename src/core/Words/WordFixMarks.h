#pragma once

#include "core/Notes/MarkdownNoteParser.h"
#include "core/Transcripts/CleanTranscriptDocument.h"
#include "core/Words/WordFixLayer.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// A mark over a fixed word, carrying the place of its occurrence so it can offer exactly the undo the
// layer tests.
struct WordFixSpotMark {
    Uuid fixID;
    std::string original;
    WordFixUndo::Document doc = WordFixUndo::Document::transcript;
    std::int64_t at = 0;
    long long occurrence = 0;
    CharacterRange range;

    WordFixUndo undo() const { return WordFixUndo{fixID, doc, at, occurrence}; }
    bool operator==(const WordFixSpotMark&) const = default;
};

struct WordFixSpotMarks {
    static std::vector<WordFixSpotMark> marks(const WordFixResult& result, WordFixUndo::Document doc, std::int64_t at);
    // Segment index to its marks; hand-edited lines get none.
    static std::map<std::size_t, std::vector<WordFixSpotMark>> transcriptMarks(const std::vector<TranscriptSegment>& raw,
                                                                               const WordFixLayer& layer);
    // Paragraph index to its marks, leaving out the paragraphs in `skipping`. Line edits play no part:
    // a paragraph shares its undo place with the raw line that starts at the same millisecond.
    static std::map<std::size_t, std::vector<WordFixSpotMark>> cleanMarks(const CleanTranscriptDocument& raw,
                                                                          const WordFixLayer& layer,
                                                                          const std::set<std::size_t>& skipping);
};

// The place of one text inside a note block: the item of a list and, for a nested item, its index.
struct NoteFixSlot {
    int item = 0;
    int child = -1;
    static NoteFixSlot only() { return {0, -1}; }
    auto operator<=>(const NoteFixSlot&) const = default;
};

struct WordFixSlotText {
    std::string text;
    std::vector<WordFixSpotMark> marks;
    bool operator==(const WordFixSlotText&) const = default;
};

struct WordFixNoteBlocks {
    struct Context {
        const WordFixLayer* layer = &WordFixLayer::none();
        WordFixUndo::Document doc = WordFixUndo::Document::note;
        int titleOffset = 0;

        Context(const WordFixLayer& layer, WordFixUndo::Document doc, std::string_view markdown);
        Context(const WordFixLayer& layer, WordFixUndo::Document doc, int titleOffset);
        bool isEmpty() const { return layer->isEmpty(); }
    };
    // The changed texts of one parsed block, by slot; `prepare` turns a block text into what the view shows.
    static std::map<NoteFixSlot, WordFixSlotText> fixes(const NoteBlock& block, int shownOffset, const Context& context,
                                                        const std::function<std::string(std::string_view)>& prepare);
};

// Wraps character ranges of a text in U+E000 and U+E001 for the renderer; overlapping ranges and
// ranges past the end are skipped.
struct WordFixMarkedText {
    static constexpr const char* open = "\uE000";
    static constexpr const char* close = "\uE001";
    static std::string marked(std::string_view text, std::vector<CharacterRange> ranges);
};

} // namespace lumivane
