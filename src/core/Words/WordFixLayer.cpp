#include "core/Words/WordFixLayer.h"

#include "core/Notes/MarkdownNoteParser.h"
#include "core/NoteLines.h"
#include "core/Words/WordFixStore.h"
#include "core/base/Text.h"

namespace lumivane {

namespace {

std::vector<WordFix> fixesFrom(const WordFixStore* store) {
    if (!store) return {};
    try {
        return store->load();
    } catch (...) {
        // An unreadable word book shows every text as stored.
        return {};
    }
}

} // namespace

WordFixLayer::WordFixLayer(const std::vector<WordFix>& fixes, const std::optional<Uuid>& folderID,
                           const std::vector<WordFixUndo>& undos)
    : matcher_(fixes, folderID), undos_(undos) {
    for (const auto& undo : undos) undoSet_.emplace(undo.fix, static_cast<int>(undo.doc), undo.at, undo.n);
}

WordFixLayer::WordFixLayer(const WordFixStore* store, const std::optional<Uuid>& folderID,
                           const std::vector<WordFixUndo>& undos)
    : WordFixLayer(fixesFrom(store), folderID, undos) {}

const WordFixLayer& WordFixLayer::none() {
    static const WordFixLayer empty;
    return empty;
}

WordFixLayer WordFixLayer::withLineEdits(const std::optional<MeetingEdits>& edits) const {
    WordFixLayer copy = *this;
    copy.lineEdits_.clear();
    if (edits)
        for (const auto& edit : edits->lines) copy.lineEdits_[edit.key()] = edit;
    return copy;
}

bool WordFixLayer::isUndone(const Uuid& fixID, WordFixUndo::Document doc, std::int64_t at, long long n) const {
    return undoSet_.count({fixID, static_cast<int>(doc), at, n}) > 0;
}

WordFixResult WordFixLayer::fix(std::string_view text, WordFixUndo::Document doc, std::int64_t at,
                                WordFixMatcher::Counter& counter) const {
    return matcher_.apply(text, counter,
                          [&](const Uuid& fixID, long long n) { return isUndone(fixID, doc, at, n); });
}

std::string WordFixLayer::text(std::string_view text) const {
    if (matcher_.isEmpty()) return std::string(text);
    return matcher_.apply(text).text;
}

std::string WordFixLayer::transcriptText(std::string_view text, std::int64_t at) const {
    if (matcher_.isEmpty()) return std::string(text);
    WordFixMatcher::Counter counter;
    return fix(text, WordFixUndo::Document::transcript, at, counter).text;
}

std::string WordFixLayer::note(std::string_view text, WordFixUndo::Document doc) const {
    if (matcher_.isEmpty() || text.empty()) return std::string(text);
    const auto lines = NoteLines::splitKeepingBreaks(text);
    const auto lineMap = MarkdownNoteParser::parseBlocksWithLineMap(text).lineMap;
    std::map<int, WordFixMatcher::Counter> counters;
    std::string output;
    bool changed = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int block = i < lineMap.size() ? lineMap[i] : 0;
        const auto result = fix(lines[i].first, doc, block, counters[block]);
        changed = changed || result.changed();
        output += result.text;
        output += lines[i].second;
    }
    return changed ? output : std::string(text);
}

int WordFixLayer::blockIndex(int shown, std::string_view markdown) {
    const auto blocks = MarkdownNoteParser::parseBlocks(markdown);
    if (!blocks.empty() && blocks[0].kind == NoteBlock::Kind::heading && blocks[0].level < 2) return shown + 1;
    return shown;
}

const LineEdit* WordFixLayer::lineEdit(const TranscriptSegment& segment) const {
    if (lineEdits_.empty()) return nullptr;
    const auto found = lineEdits_.find(TranscriptLineKey(segment));
    return found == lineEdits_.end() ? nullptr : &found->second;
}

WordFixResult WordFixLayer::result(const TranscriptSegment& segment) const {
    if (const auto* edit = lineEdit(segment); edit && edit->text) return {*edit->text, {}};
    WordFixMatcher::Counter counter;
    return fix(segment.text, WordFixUndo::Document::transcript, segment.startMilliseconds, counter);
}

TranscriptSegment WordFixLayer::segment(const TranscriptSegment& segment) const {
    if (const auto* edit = lineEdit(segment)) {
        TranscriptSegment shown = segment;
        if (edit->text) shown.text = *edit->text;
        else if (!matcher_.isEmpty()) shown.text = result(segment).text;
        if (edit->speaker) shown.speaker = *edit->speaker;
        shown.text = trimmedWhitespaceAndNewlines(shown.text);
        return shown;
    }
    if (!matcher_.isEmpty()) {
        auto fixed = result(segment);
        if (fixed.changed()) {
            TranscriptSegment shown = segment;
            shown.text = trimmedWhitespaceAndNewlines(fixed.text);
            return shown;
        }
    }
    return segment;
}

std::vector<TranscriptSegment> WordFixLayer::segments(const std::vector<TranscriptSegment>& list) const {
    if (changesNothing()) return list;
    std::vector<TranscriptSegment> shown;
    shown.reserve(list.size());
    for (const auto& each : list) shown.push_back(segment(each));
    return shown;
}

} // namespace lumivane
