#include "core/Edits/LineEditOperations.h"

#include "core/Edits/MeetingEditsStore.h"
#include "core/Edits/WrittenNoteFile.h"
#include "core/Library/LibraryWriteCoordinator.h"
#include "core/base/Text.h"

#include <sys/stat.h>

namespace lumivane {

namespace {

constexpr double kNoteEditRefreshSeconds = 60;

bool entryExists(const std::filesystem::path& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

std::vector<LineEditChange> LineEditPlan::changes(const std::vector<Field>& fields, std::string_view speaker,
                                                  const std::optional<std::string>& shownSpeaker)
{
    const auto typedSpeaker = trimmedWhitespaceAndNewlines(speaker);
    const bool speakerChanged = !typedSpeaker.empty() && (!shownSpeaker || *shownSpeaker != typedSpeaker);
    std::vector<LineEditChange> out;
    for (const auto& field : fields) {
        LineEditChange change{field.raw, std::nullopt, std::nullopt};
        if (trimmedWhitespaceAndNewlines(field.typedText) != field.shownText) {
            change.text = field.typedText;
        }
        if (speakerChanged) {
            change.speaker = typedSpeaker;
        }
        if (change.text || change.speaker) {
            out.push_back(std::move(change));
        }
    }
    return out;
}

MeetingEdits saveLineEdits(const ArtifactStore& store, const std::vector<LineEditChange>& changes,
                           const MeetingArtifacts& artifacts, const Uuid& meetingID, Instant at)
{
    return updateEdits(store, artifacts, meetingID, [&](MeetingEdits& edits) {
        for (const auto& change : changes) {
            const auto* stored = edits.line(change.raw);
            auto text = change.text ? change.text : (stored ? stored->text : std::nullopt);
            auto speaker = change.speaker ? change.speaker : (stored ? stored->speaker : std::nullopt);
            edits.setLine(change.raw, std::move(text), std::move(speaker), at);
        }
    });
}

MeetingEdits putLineEdits(const ArtifactStore& store, const std::vector<LinePut>& lines,
                          const MeetingArtifacts& artifacts, const Uuid& meetingID)
{
    return updateEdits(store, artifacts, meetingID, [&](MeetingEdits& edits) {
        for (const auto& line : lines) {
            edits.replaceLine(TranscriptLineKey(line.raw), line.edit);
        }
    });
}

MeetingEdits restoreLineEdit(const ArtifactStore& store, const TranscriptSegment& segment,
                             const MeetingArtifacts& artifacts, const Uuid& meetingID)
{
    return updateEdits(store, artifacts, meetingID,
                       [&](MeetingEdits& edits) { edits.restoreLine(TranscriptLineKey(segment)); });
}

void saveEditedWrittenNote(const ArtifactStore& store, std::string_view text, const std::filesystem::path& url, Instant now)
{
    LibraryWriteCoordinator::withLock([&] {
        const auto file = writtenNoteFile(url);
        if (!file) {
            store.saveText(text, url);
            return;
        }
        const auto artifacts = store.artifacts(url.parent_path());
        const auto meetingID = store.loadMetadata(artifacts).id;
        const std::optional<std::string> previous = entryExists(url) ? std::optional(store.loadText(url)) : std::nullopt;
        const auto name = rawValue(*file);
        updateEdits(store, artifacts, meetingID, [&](MeetingEdits& edits) {
            const auto* existing = edits.note(name);
            if (existing == nullptr) {
                if (previous && *previous != text) {
                    edits.recordNoteEdit(name, *previous, now);
                }
                return;
            }
            if (now - existing->editedAt >= kNoteEditRefreshSeconds || existing->original == text) {
                edits.recordNoteEdit(name, existing->original, now);
            }
        });
        store.saveText(text, url);
    });
}

} // namespace lumivane
