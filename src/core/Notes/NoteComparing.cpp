#include "core/Notes/NoteComparing.h"

#include "core/Localization/Localization.h"
#include "core/Notes/LiveNoteLines.h"
#include "core/Notes/NoteDocumentStore.h"
#include "core/Notes/NoteTextDocument.h"
#include "core/Notes/SyncConflictCopies.h"
#include "core/base/AtomicFile.h"
#include "core/base/Text.h"

#include <unicode/datefmt.h>

#include <memory>

namespace lumivane {

namespace {

std::string currentHeadline(std::string_view device)
{
    if (device == "this computer" || device == "this Mac") {
        return L("On this computer");
    }
    if (device == "this phone" || device == "this iPhone") {
        return L("On this phone");
    }
    return formatLocalized(L("On %@"), {device});
}

std::string writingTime(Instant writtenAt)
{
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort));
    if (!formatter) {
        return {};
    }
    icu::UnicodeString text;
    formatter->format(writtenAt.secondsSince1970() * 1000.0, text);
    std::string out;
    return text.toUTF8String(out);
}

} // namespace

std::string NoteVersion::text() const
{
    return LiveNoteLines(markdown).text();
}

std::string NoteCompare::otherNoteSuffix() const
{
    return source.kind == Source::Kind::open ? "(from " + device + ")" : "(from another device)";
}

std::string NoteCompareOutcome::title() const
{
    return choice == NoteCompareChoice::both ? L("Kept both") : L("Kept one version");
}

std::string NoteCompareOutcome::message() const
{
    return choice == NoteCompareChoice::both ? L("The other version is a new note.") : L("The other version was set aside.");
}

namespace NoteComparing {

std::optional<NoteCompare> compare(const std::filesystem::path& directory, const NoteTextDocument& document,
                                   std::string_view device)
{
    if (const auto& conflict = document.conflict()) {
        NoteCompare result;
        result.current = NoteVersion{currentHeadline(device), L("Your edits, not yet saved over the other"), conflict->mine};
        result.other = NoteVersion{L("From another device"), L("Arrived through sync"), conflict->theirs.value_or("")};
        result.source = NoteCompare::Source{NoteCompare::Source::Kind::open, conflict->copyURL};
        result.device = std::string(device);
        return result;
    }
    for (const auto& copy : SyncConflictCopies::find(directory)) {
        if (copy.documentName != "raw-notes.md") {
            continue;
        }
        std::optional<std::string> text;
        try {
            text = readRegularFile(copy.url);
        } catch (const std::exception&) {
            text.reset();
        }
        if (!text || !isValidUTF8(*text)) {
            return std::nullopt; // older copies are not tried
        }
        NoteCompare result;
        result.current = NoteVersion{L("Shown now"), std::nullopt, document.markdown()};
        result.other = NoteVersion{L("From another device"), writingTime(copy.writtenAt), *text};
        result.source = NoteCompare::Source{NoteCompare::Source::Kind::copy, copy.url};
        result.device = std::string(device);
        return result;
    }
    return std::nullopt;
}

void restoreVersions(NoteTextDocument& document, NoteDocumentStore& store, const std::string& current,
                     const std::string& other)
{
    document.replaceMarkdown(current);
    document.flush();
    try {
        store.disk().writeConflictCopy(other, document.fileURL(), std::nullopt);
    } catch (const std::exception&) {
        // The document's text is back regardless.
    }
}

std::optional<NoteCompareOutcome> resolve(const NoteCompare& compare, const std::shared_ptr<NoteTextDocument>& document,
                                          const std::shared_ptr<NoteDocumentStore>& store, std::string_view title,
                                          NoteCompareChoice choice,
                                          const std::function<bool(const std::string&, const std::string&)>& createOtherNote)
{
    if (choice == NoteCompareChoice::both) {
        const auto newTitle = std::string(title) + " " + compare.otherNoteSuffix();
        if (!createOtherNote || !createOtherNote(newTitle, compare.versionForNewNote().markdown)) {
            return std::nullopt;
        }
    }
    const bool fromCopy = compare.source.kind == NoteCompare::Source::Kind::copy;
    if (fromCopy) {
        if (choice == NoteCompareChoice::other) {
            document->replaceMarkdown(compare.other.markdown);
            document->flush();
        }
        if (compare.source.url) {
            store->disk().removeConflictCopy(*compare.source.url);
        }
    } else if (choice == NoteCompareChoice::current) {
        document->resolveConflict(true);
    } else {
        document->resolveConflict(false);
        if (compare.source.url) {
            store->disk().removeConflictCopy(*compare.source.url);
        }
    }

    NoteCompareOutcome outcome;
    outcome.choice = choice;
    if (choice != NoteCompareChoice::both) {
        outcome.undo = [document, store, current = compare.current.markdown, other = compare.other.markdown] {
            restoreVersions(*document, *store, current, other);
        };
    }
    return outcome;
}

} // namespace NoteComparing
} // namespace lumivane
