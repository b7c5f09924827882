#include "core/Notes/NoteDocumentStore.h"

#include "core/Library/LibraryWriteCoordinator.h"
#include "core/concurrency/NotificationCenter.h"

#include <algorithm>

namespace lumivane {

namespace {

// A path compared as the file it names: standardised, links resolved, and "/private/var" equal to "/var".
std::string normalisedPath(const std::filesystem::path& url)
{
    std::error_code error;
    auto resolved = std::filesystem::weakly_canonical(url.lexically_normal(), error);
    if (error) {
        resolved = url.lexically_normal();
    }
    auto path = resolved.string();
    if (path.starts_with("/private/")) {
        path.erase(0, 8);
    }
    return path;
}

} // namespace

std::shared_ptr<NoteDocumentStore> NoteDocumentStore::make(Options options, MainExecutor& main, Clock& clock)
{
    std::shared_ptr<NoteDocumentStore> store(new NoteDocumentStore(std::move(options), main, clock));
    store->registerObservers();
    return store;
}

NoteDocumentStore::NoteDocumentStore(Options options, MainExecutor& main, Clock& clock)
    : options_(std::move(options)), main_(main), clock_(clock)
{
    if (!options_.cursorMemory) {
        options_.cursorMemory = std::make_shared<NoteCursorMemory>();
    }
}

void NoteDocumentStore::registerObservers()
{
    std::weak_ptr<NoteDocumentStore> weak = weak_from_this();
    if (options_.center) {
        for (const auto& name : options_.flushMoments) {
            observers_.push_back(options_.center->addObserver(name, [weak] {
                if (const auto store = weak.lock()) {
                    store->flushAll();
                }
            }));
        }
    }
    if (options_.observesSync) {
        MainExecutor* main = &main_;
        journalToken_ = LibraryWriteCoordinator::addObserver(
            [weak, main, fileNames = options_.fileNames](const LibraryWriteCoordinator::Write& write) {
                if (write.origin != LibraryWriteCoordinator::Origin::sync
                    || !fileNames.contains(write.url.filename().string())) {
                    return;
                }
                if (main->isCurrent()) {
                    if (const auto store = weak.lock()) {
                        store->fileChanged(write.url);
                    }
                    return;
                }
                main->post([weak, url = write.url] {
                    if (const auto store = weak.lock()) {
                        store->fileChanged(url);
                    }
                });
            });
    }
}

NoteDocumentStore::~NoteDocumentStore()
{
    if (options_.center) {
        for (const auto& token : observers_) {
            options_.center->removeObserver(token);
        }
    }
    if (journalToken_) {
        LibraryWriteCoordinator::removeObserver(*journalToken_);
    }
}

std::shared_ptr<NoteTextDocument> NoteDocumentStore::makeDocument(const Uuid& meetingID,
                                                                  const std::filesystem::path& url,
                                                                  std::optional<std::string> stored)
{
    auto document = std::make_shared<NoteTextDocument>(meetingID, url, std::move(stored));
    document->setStore(weak_from_this());
    document->selection = options_.cursorMemory->selection(meetingID);
    documents_[meetingID] = document;
    return document;
}

std::shared_ptr<NoteTextDocument> NoteDocumentStore::document(const Uuid& meetingID, const std::filesystem::path& url)
{
    if (const auto open = openDocument(meetingID)) {
        if (open->openCount() == 0 && !open->hasUnsavedChanges() && !open->conflict()) {
            open->reloadFromDisk(); // picked up again: show what the file holds now
        }
        return open;
    }
    std::optional<std::string> stored;
    try {
        stored = options_.disk.read(url);
    } catch (const std::exception&) {
        stored.reset();
    }
    if (stored) {
        return makeDocument(meetingID, url, std::move(stored));
    }
    std::error_code error;
    if (std::filesystem::exists(url, error) || error) {
        return nullptr; // there, but unreadable
    }
    return makeDocument(meetingID, url, std::nullopt);
}

std::shared_ptr<NoteTextDocument> NoteDocumentStore::openDocument(const Uuid& meetingID) const
{
    const auto found = documents_.find(meetingID);
    return found == documents_.end() ? nullptr : found->second;
}

void NoteDocumentStore::retain(NoteTextDocument& document)
{
    ++document.openCount_;
}

void NoteDocumentStore::forget(NoteTextDocument& document)
{
    const auto found = documents_.find(document.meetingID());
    if (found != documents_.end() && found->second.get() == &document) {
        documents_.erase(found);
    }
}

void NoteDocumentStore::release(NoteTextDocument& document)
{
    const auto keepAlive = document.shared_from_this();
    document.openCount_ = std::max(0, document.openCount_ - 1);
    if (document.openCount_ > 0) {
        return;
    }
    document.flush();
    if (document.selection) {
        options_.cursorMemory->remember(*document.selection, document.meetingID());
    }
    if (document.hasUnsavedChanges() || document.conflict()) {
        return; // a later view or flush finishes the work
    }
    forget(document);
}

bool NoteDocumentStore::drop(NoteTextDocument& document)
{
    if (document.openCount() > 0) {
        return false;
    }
    const auto keepAlive = document.shared_from_this();
    document.flush();
    if (document.hasUnsavedChanges() || document.conflict()) {
        return false;
    }
    forget(document);
    return true;
}

bool NoteDocumentStore::close(const Uuid& meetingID)
{
    const auto document = openDocument(meetingID);
    if (!document) {
        return true;
    }
    document->flush();
    if (document->hasUnsavedChanges()) {
        // Closing would lose the edits: the save failed or was held back, or the copy write failed.
        if (!document->conflict() || document->saveError()) {
            return false;
        }
    }
    document->close();
    forget(*document);
    return true;
}

void NoteDocumentStore::flushAll()
{
    std::vector<std::shared_ptr<NoteTextDocument>> open;
    for (const auto& [id, document] : documents_) {
        open.push_back(document);
    }
    for (const auto& document : open) {
        document->flush();
        if (document->selection) {
            options_.cursorMemory->remember(*document->selection, document->meetingID());
        }
    }
}

void NoteDocumentStore::fileChanged(const std::filesystem::path& url)
{
    const auto changed = normalisedPath(url);
    std::vector<std::shared_ptr<NoteTextDocument>> matching;
    for (const auto& [id, document] : documents_) {
        if (normalisedPath(document->fileURL()) == changed) {
            matching.push_back(document);
        }
    }
    for (const auto& document : matching) {
        document->reloadFromDisk();
    }
}

void NoteDocumentStore::changedOutside(const Uuid& meetingID)
{
    if (const auto document = openDocument(meetingID)) {
        document->reloadFromDisk();
    }
}

void NoteDocumentStore::writeThrough(std::string_view text, const Uuid& meetingID, const std::filesystem::path& url)
{
    options_.disk.write(text, url);
    if (const auto document = openDocument(meetingID)) {
        document->adoptSaved(std::string(text));
    }
}

} // namespace lumivane
