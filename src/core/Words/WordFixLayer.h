#pragma once

#include "core/Edits/MeetingEdits.h"
#include "core/Models/TranscriptDocument.h"
#include "core/Words/WordFixMatcher.h"
#include "core/Words/WordFixUndo.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

class WordFixStore;

// The fixed view of one meeting's texts: the word fixes of its folder, less the occurrences the user
// undid here, with the meeting's hand edits of transcript lines laid over the transcript. Writes nothing.
class WordFixLayer {
public:
    WordFixLayer() = default;
    WordFixLayer(const std::vector<WordFix>& fixes, const std::optional<Uuid>& folderID,
                 const std::vector<WordFixUndo>& undos);
    // The fixes read from the store's file; a missing or unreadable file gives none.
    WordFixLayer(const WordFixStore* store, const std::optional<Uuid>& folderID, const std::vector<WordFixUndo>& undos);

    static const WordFixLayer& none();

    WordFixLayer withLineEdits(const std::optional<MeetingEdits>& edits) const;

    const WordFixMatcher& matcher() const { return matcher_; }
    const std::vector<WordFixUndo>& undos() const { return undos_; }
    const std::map<TranscriptLineKey, LineEdit>& lineEdits() const { return lineEdits_; }
    bool isEmpty() const { return matcher_.isEmpty(); }
    bool changesNothing() const { return matcher_.isEmpty() && lineEdits_.empty(); }

    WordFixResult fix(std::string_view text, WordFixUndo::Document doc, std::int64_t at,
                      WordFixMatcher::Counter& counter) const;
    // Every fix applied, nothing undone: for short texts with no undo place of their own.
    std::string text(std::string_view text) const;
    std::string transcriptText(std::string_view text, std::int64_t at) const;
    std::string note(std::string_view text, WordFixUndo::Document doc) const;
    // The block index in the stored Markdown of a block a view counts without the note's title.
    static int blockIndex(int shown, std::string_view markdown);

    const LineEdit* lineEdit(const TranscriptSegment& segment) const;
    WordFixResult result(const TranscriptSegment& segment) const;
    TranscriptSegment segment(const TranscriptSegment& segment) const;
    std::vector<TranscriptSegment> segments(const std::vector<TranscriptSegment>& segments) const;

private:
    bool isUndone(const Uuid& fixID, WordFixUndo::Document doc, std::int64_t at, long long n) const;

    WordFixMatcher matcher_;
    std::vector<WordFixUndo> undos_;
    std::set<std::tuple<Uuid, int, std::int64_t, std::int64_t>> undoSet_;
    std::map<TranscriptLineKey, LineEdit> lineEdits_;
};

} // namespace lumivane
