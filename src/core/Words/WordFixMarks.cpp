#include "core/Words/WordFixMarks.h"

#include "core/Words/Graphemes.h"

#include <algorithm>

namespace lumivane {

std::vector<WordFixSpotMark> WordFixSpotMarks::marks(const WordFixResult& result, WordFixUndo::Document doc,
                                                     std::int64_t at) {
    const std::size_t length = graphemeLength(result.text);
    std::vector<WordFixSpotMark> out;
    for (const auto& match : result.matches) {
        if (match.undone || match.outputRange.upper > length) continue;
        out.push_back({match.fixID, match.original, doc, at, match.occurrence, match.outputRange});
    }
    return out;
}

std::map<std::size_t, std::vector<WordFixSpotMark>> WordFixSpotMarks::transcriptMarks(
    const std::vector<TranscriptSegment>& raw, const WordFixLayer& layer) {
    std::map<std::size_t, std::vector<WordFixSpotMark>> out;
    if (layer.isEmpty()) return out;
    for (std::size_t index = 0; index < raw.size(); ++index) {
        const auto& segment = raw[index];
        if (const auto* edit = layer.lineEdit(segment); edit && edit->text) continue;
        WordFixMatcher::Counter counter;
        const auto result = layer.fix(segment.text, WordFixUndo::Document::transcript, segment.startMilliseconds, counter);
        if (result.changed())
            out[index] = marks(result, WordFixUndo::Document::transcript, segment.startMilliseconds);
    }
    return out;
}

std::map<std::size_t, std::vector<WordFixSpotMark>> WordFixSpotMarks::cleanMarks(const CleanTranscriptDocument& raw,
                                                                                const WordFixLayer& layer,
                                                                                const std::set<std::size_t>& skipping) {
    std::map<std::size_t, std::vector<WordFixSpotMark>> out;
    if (layer.isEmpty()) return out;
    for (std::size_t index = 0; index < raw.paragraphs.size(); ++index) {
        if (skipping.contains(index)) continue;
        const auto& paragraph = raw.paragraphs[index];
        WordFixMatcher::Counter counter;
        const auto result =
            layer.fix(paragraph.text, WordFixUndo::Document::transcript, paragraph.startMilliseconds, counter);
        if (result.changed())
            out[index] = marks(result, WordFixUndo::Document::transcript, paragraph.startMilliseconds);
    }
    return out;
}

WordFixNoteBlocks::Context::Context(const WordFixLayer& layer, WordFixUndo::Document doc, std::string_view markdown)
    : layer(&layer), doc(doc), titleOffset(WordFixLayer::blockIndex(0, markdown)) {}

WordFixNoteBlocks::Context::Context(const WordFixLayer& layer, WordFixUndo::Document doc, int titleOffset)
    : layer(&layer), doc(doc), titleOffset(titleOffset) {}

std::map<NoteFixSlot, WordFixSlotText> WordFixNoteBlocks::fixes(const NoteBlock& block, int shownOffset,
                                                                const Context& context,
                                                                const std::function<std::string(std::string_view)>& prepare) {
    std::map<NoteFixSlot, WordFixSlotText> out;
    if (context.isEmpty()) return out;
    const std::int64_t at = shownOffset + context.titleOffset;
    WordFixMatcher::Counter counter;
    const auto fixSlot = [&](std::string_view text, NoteFixSlot slot) {
        const auto prepared = prepare ? prepare(text) : std::string(text);
        const auto result = context.layer->fix(prepared, context.doc, at, counter);
        if (result.changed()) out[slot] = {result.text, WordFixSpotMarks::marks(result, context.doc, at)};
    };
    switch (block.kind) {
    case NoteBlock::Kind::heading:
    case NoteBlock::Kind::paragraph:
    case NoteBlock::Kind::quote: fixSlot(block.text, NoteFixSlot::only()); break;
    case NoteBlock::Kind::bullets:
        for (std::size_t i = 0; i < block.bullets.size(); ++i) {
            fixSlot(block.bullets[i].text, {static_cast<int>(i), -1});
            for (std::size_t j = 0; j < block.bullets[i].nestedItems.size(); ++j)
                fixSlot(block.bullets[i].nestedItems[j].text, {static_cast<int>(i), static_cast<int>(j)});
        }
        break;
    case NoteBlock::Kind::ordered:
        for (std::size_t i = 0; i < block.items.size(); ++i) fixSlot(block.items[i], {static_cast<int>(i), -1});
        break;
    case NoteBlock::Kind::code:
    case NoteBlock::Kind::rule: break;
    }
    return out;
}

std::string WordFixMarkedText::marked(std::string_view text, std::vector<CharacterRange> ranges) {
    const auto chars = graphemesOf(text);
    std::stable_sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.lower < b.lower; });
    std::string out;
    std::size_t cursor = 0;
    const auto append = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) out += chars[i].text;
    };
    for (const auto& range : ranges) {
        if (range.lower < cursor || range.upper > chars.size() || range.upper < range.lower) continue;
        append(cursor, range.lower);
        out += open;
        append(range.lower, range.upper);
        out += close;
        cursor = range.upper;
    }
    append(cursor, chars.size());
    return out;
}

} // namespace lumivane
