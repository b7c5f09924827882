#pragma once

#include "core/Hub/NoteTodoTick.h"
#include "core/Notes/LiveNoteLines.h"
#include "core/Notes/NoteConflict.h"
#include "core/Notes/NoteMarkdownSyntax.h"
#include "core/base/Uuid.h"
#include "core/concurrency/DelayedMainTask.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

class NoteDocumentStore;

// One open note file, shared by every view of that note. Holds the lines with their recording times,
// remembers what the file last held, saves a quiet moment after the last edit, takes in changes made by
// other writers, and when such a change meets unsaved edits saves the user's text beside the other
// version instead of over it. Main thread only; owned through shared_ptr (its store holds it).
class NoteTextDocument : public std::enable_shared_from_this<NoteTextDocument> {
public:
    // The properties views watch.
    enum class Property { lines, conflict, externalRevision, saveError };
    using Observer = std::function<void(Property)>;

    // `stored` is the file's text, none when there is no file.
    NoteTextDocument(Uuid meetingID, std::filesystem::path fileURL, std::optional<std::string> stored);
    ~NoteTextDocument();
    NoteTextDocument(const NoteTextDocument&) = delete;
    NoteTextDocument& operator=(const NoteTextDocument&) = delete;

    const Uuid& meetingID() const { return meetingID_; }
    const std::filesystem::path& fileURL() const { return fileURL_; }
    const LiveNoteLines& lines() const { return lines_; }
    const std::optional<NoteConflict>& conflict() const { return conflict_; }
    int64_t externalRevision() const { return externalRevision_; }
    const std::optional<std::string>& saveError() const { return saveError_; }
    const std::optional<std::string>& savedMarkdown() const { return savedMarkdown_; }
    bool isClosed() const { return closed_; }
    int openCount() const { return openCount_; }
    bool hasPendingSave() const { return saveTask_ != nullptr; }
    std::shared_ptr<NoteDocumentStore> store() const { return store_.lock(); }

    // The caret or selection in UTF-16 code units of `text()`, written by the editor.
    std::optional<NoteTextRange> selection;

    // What the editor shows: the lines without their recording-time tags.
    const std::string& text() const { return lines_.text(); }
    const std::vector<std::optional<int64_t>>& lineTimes() const { return lines_.timestamps(); }
    // The stored form written to the file.
    std::string markdown() const { return lines_.stored(); }
    bool hasUnsavedChanges() const;

    // Observers are told of every change of a watched property. Answers a token for removeObserver.
    int addObserver(Observer observer);
    void removeObserver(int token);

    void editorDidChange(std::string_view text, std::optional<int64_t> recordingTime);
    // `at` is a UTF-16 offset into `text()`; without one the text goes after the selection, or at the end.
    void insert(std::string_view inserted, std::optional<int32_t> at = std::nullopt);
    NoteTodoToggleResult toggleTodo(int line, std::string_view expectedText);
    void replaceMarkdown(std::string_view stored);
    // Saves now; the outcome shows in saveError(), hasUnsavedChanges() and conflict() on return.
    void flush();
    void reloadFromDisk();
    // The file now holds `disk`, or is gone (none).
    void diskDidChange(const std::optional<std::string>& disk);
    void rememberSelection();
    void resolveConflict(bool keepingMine);
    // Writes the user's text into the conflict copy while a conflict is open.
    void keepMineBesideTheirs();

private:
    friend class NoteDocumentStore;

    // For the store.
    void setStore(std::weak_ptr<NoteDocumentStore> store) { store_ = std::move(store); }
    void close();
    void adoptSaved(const std::string& text);

    void scheduleSave();
    void cancelSave() { saveTask_.reset(); }
    void raiseRevision();
    void setSaveError(std::optional<std::string> error);
    void setLines(LiveNoteLines lines);
    void notify(Property property);
    void reportFailure(NoteDocumentStore& store, const std::exception& error);

    Uuid meetingID_;
    std::filesystem::path fileURL_;
    LiveNoteLines lines_;
    std::optional<NoteConflict> conflict_;
    int64_t externalRevision_ = 0;
    std::optional<std::string> saveError_;
    std::optional<std::string> savedMarkdown_;
    bool closed_ = false;
    std::unique_ptr<DelayedMainTask> saveTask_;
    std::weak_ptr<NoteDocumentStore> store_;
    int openCount_ = 0;
    std::vector<std::pair<int, Observer>> observers_;
    int nextObserver_ = 0;
};

} // namespace lumivane
