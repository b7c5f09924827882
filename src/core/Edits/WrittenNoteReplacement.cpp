#include "core/Edits/WrittenNoteReplacement.h"

#include "core/Edits/MeetingEditsStore.h"
#include "core/Edits/WrittenNoteFile.h"
#include "core/Library/LibraryWriteCoordinator.h"
#include "core/Notes/NoteConflictCopyName.h"
#include "core/base/AtomicFile.h"

#include <sys/stat.h>

namespace lumivane {

std::optional<std::filesystem::path> prepareToReplaceWrittenNote(const ArtifactStore& store, const std::filesystem::path& url,
                                                                 const MeetingArtifacts& artifacts, const Uuid& meetingID,
                                                                 bool approved, std::string_view node, Instant now)
{
    const auto file = writtenNoteFile(url);
    struct stat info {};
    if (!file || ::lstat(url.c_str(), &info) != 0) {
        return std::nullopt;
    }
    const auto name = rawValue(*file);
    return LibraryWriteCoordinator::withLock([&]() -> std::optional<std::filesystem::path> {
        const auto current = store.loadText(url);
        enum class State { notEdited, edited, inDoubt } state = State::inDoubt;
        try {
            const auto edits = loadEdits(store, artifacts, meetingID);
            const auto* edit = edits.note(name);
            state = edit == nullptr || edit->original == current ? State::notEdited : State::edited;
        } catch (...) {
            state = State::inDoubt;
        }

        std::optional<std::filesystem::path> saved;
        if (state == State::edited && approved) {
            saved = store.backupWrittenNote(*file, artifacts);
        } else if (state == State::edited || (state == State::inDoubt && !approved)) {
            const auto copy = NoteConflictCopyName::url(url, node, now);
            LibraryWriteCoordinator::perform(copy, LibraryWriteCoordinator::Origin::app,
                                             [&] { writeFileAtomically(copy, current, 0600); });
            saved = copy;
        }
        try {
            updateEdits(store, artifacts, meetingID, [&](MeetingEdits& edits) { edits.removeNoteEdit(name); });
        } catch (...) {
            // The edited note is already safe; a damaged edits file must not stop the replacement.
        }
        return saved;
    });
}

std::optional<std::filesystem::path> replaceWrittenNote(const ArtifactStore& store, std::string_view text,
                                                        const std::filesystem::path& url, const MeetingArtifacts& artifacts,
                                                        const Uuid& meetingID, std::string_view node, Instant now)
{
    return LibraryWriteCoordinator::withLock([&] {
        auto saved = prepareToReplaceWrittenNote(store, url, artifacts, meetingID, false, node, now);
        store.saveText(text, url);
        return saved;
    });
}

} // namespace lumivane
