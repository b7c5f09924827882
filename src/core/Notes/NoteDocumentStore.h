#pragma once

#include "core/Notes/NoteCursorMemory.h"
#include "core/Notes/NoteDocumentDisk.h"
#include "core/Notes/NoteTextDocument.h"
#include "core/base/Uuid.h"
#include "core/concurrency/Clock.h"
#include "core/concurrency/Executor.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

class NotificationCenter;

// The open note documents of one kind of note file, at most one per meeting id, shared by every view of
// that note. Counts the views holding each document, flushes at the application's flush moments, reloads
// documents whose file sync rewrote, and gives documents their file access, save delay and callbacks.
// Main thread only.
class NoteDocumentStore : public std::enable_shared_from_this<NoteDocumentStore> {
public:
    using SavedCallback = std::function<void(const Uuid& meetingID, const std::string& text)>;
    using SaveFailedCallback = std::function<void(const Uuid& meetingID, const std::exception& error)>;
    using HoldsBack = std::function<bool(const std::filesystem::path& url, const std::string& text)>;

    struct Options {
        NoteDocumentDisk disk;
        Duration saveDelay = std::chrono::milliseconds(500);
        std::shared_ptr<NoteCursorMemory> cursorMemory;
        // Notices of `center` on which every document is flushed.
        std::vector<std::string> flushMoments;
        // Reload documents when sync writes a file whose name is in `fileNames`.
        bool observesSync = false;
        std::set<std::string> fileNames;
        NotificationCenter* center = nullptr; // must outlive the store when flushMoments is not empty
    };

    // `main` and `clock` run the delayed saves and must outlive the store.
    static std::shared_ptr<NoteDocumentStore> make(Options options, MainExecutor& main, Clock& clock);
    ~NoteDocumentStore();
    NoteDocumentStore(const NoteDocumentStore&) = delete;
    NoteDocumentStore& operator=(const NoteDocumentStore&) = delete;

    const NoteDocumentDisk& disk() const { return options_.disk; }
    Duration saveDelay() const { return options_.saveDelay; }
    NoteCursorMemory& cursorMemory() { return *options_.cursorMemory; }
    MainExecutor& main() const { return main_; }
    Clock& clock() const { return clock_; }

    // Set by the owner after construction.
    SavedCallback onSaved;
    SaveFailedCallback onSaveFailed;
    HoldsBack holdsBack;

    // The document of a meeting, opened from `url` when not open yet; none when the file exists but cannot
    // be read.
    std::shared_ptr<NoteTextDocument> document(const Uuid& meetingID, const std::filesystem::path& url);
    std::shared_ptr<NoteTextDocument> openDocument(const Uuid& meetingID) const;
    void retain(NoteTextDocument& document);
    // The last release flushes and forgets a document that is saved.
    void release(NoteTextDocument& document);
    // Forgets a saved document no view holds; false when it cannot.
    bool drop(NoteTextDocument& document);
    // Closes and forgets a meeting's document; false when its edits could not be saved.
    bool close(const Uuid& meetingID);
    void flushAll();
    // The file at `url` was rewritten from outside: its open documents reload.
    void fileChanged(const std::filesystem::path& url);
    void changedOutside(const Uuid& meetingID);
    // Writes `text` to `url` and lets the meeting's open document take it as saved. Throws on failure.
    void writeThrough(std::string_view text, const Uuid& meetingID, const std::filesystem::path& url);

private:
    NoteDocumentStore(Options options, MainExecutor& main, Clock& clock);
    void registerObservers();
    std::shared_ptr<NoteTextDocument> makeDocument(const Uuid& meetingID, const std::filesystem::path& url,
                                                   std::optional<std::string> stored);
    void forget(NoteTextDocument& document);

    Options options_;
    MainExecutor& main_;
    Clock& clock_;
    std::map<Uuid, std::shared_ptr<NoteTextDocument>> documents_;
    std::vector<Uuid> observers_;
    std::optional<Uuid> journalToken_;
};

} // namespace lumivane
