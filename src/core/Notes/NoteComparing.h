#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

class NoteTextDocument;
class NoteDocumentStore;

// One side of a comparison of two versions of a typed note.
struct NoteVersion {
    std::string headline;
    std::optional<std::string> detail;
    std::string markdown; // stored form, with recording-time tags

    const std::string& id() const { return headline; }
    // The visible text: the markdown without its time tags.
    std::string text() const;
    bool operator==(const NoteVersion&) const = default;
};

struct NoteCompare {
    struct Source {
        enum class Kind { open, copy };
        Kind kind = Kind::open;
        std::optional<std::filesystem::path> url; // open: the copy holding the user's text, if written; copy: the copy
        bool operator==(const Source&) const = default;
    };

    NoteVersion current;
    NoteVersion other;
    Source source;
    std::string device;

    // The version that becomes a new note when the user keeps both.
    const NoteVersion& versionForNewNote() const { return source.kind == Source::Kind::open ? current : other; }
    std::string otherNoteSuffix() const;
    bool operator==(const NoteCompare&) const = default;
};

enum class NoteCompareChoice { current, other, both };

struct NoteCompareOutcome {
    NoteCompareChoice choice = NoteCompareChoice::current;
    std::function<void()> undo; // main thread; empty when there is nothing to undo

    std::string title() const;
    std::string message() const;
};

// Finds the two versions of a typed note changed on two devices, and carries out the user's choice.
// Main thread only.
namespace NoteComparing {

// An open conflict of the document first, else the newest conflict copy of "raw-notes.md" in `directory`.
std::optional<NoteCompare> compare(const std::filesystem::path& directory, const NoteTextDocument& document,
                                   std::string_view device);
// None when the new note for `both` could not be made; then nothing changed.
std::optional<NoteCompareOutcome> resolve(const NoteCompare& compare, const std::shared_ptr<NoteTextDocument>& document,
                                          const std::shared_ptr<NoteDocumentStore>& store, std::string_view title,
                                          NoteCompareChoice choice,
                                          const std::function<bool(const std::string& title, const std::string& markdown)>&
                                              createOtherNote);
// Puts `current` back into the document (saved at once) and `other` beside it as a new conflict copy.
void restoreVersions(NoteTextDocument& document, NoteDocumentStore& store, const std::string& current,
                     const std::string& other);

} // namespace NoteComparing
} // namespace lumivane
