#include "core/Notes/NoteTextDocument.h"

#include "core/Notes/NoteDocumentStore.h"

#include <algorithm>

namespace lumivane {

NoteTextDocument::NoteTextDocument(Uuid meetingID, std::filesystem::path fileURL, std::optional<std::string> stored)
    : meetingID_(meetingID), fileURL_(std::move(fileURL)), lines_(stored.value_or(std::string())),
      savedMarkdown_(std::move(stored))
{
}

NoteTextDocument::~NoteTextDocument() = default;

bool NoteTextDocument::hasUnsavedChanges() const
{
    return markdown() != savedMarkdown_.value_or(std::string());
}

int NoteTextDocument::addObserver(Observer observer)
{
    const int token = nextObserver_++;
    observers_.emplace_back(token, std::move(observer));
    return token;
}

void NoteTextDocument::removeObserver(int token)
{
    std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

void NoteTextDocument::notify(Property property)
{
    const auto observers = observers_; // an observer may remove itself
    for (const auto& [token, observer] : observers) {
        observer(property);
    }
}

void NoteTextDocument::raiseRevision()
{
    ++externalRevision_;
    notify(Property::externalRevision);
}

void NoteTextDocument::setSaveError(std::optional<std::string> error)
{
    if (saveError_ != error) {
        saveError_ = std::move(error);
        notify(Property::saveError);
    }
}

void NoteTextDocument::setLines(LiveNoteLines lines)
{
    lines_ = std::move(lines);
    notify(Property::lines);
}

void NoteTextDocument::reportFailure(NoteDocumentStore& store, const std::exception& error)
{
    setSaveError(std::string(error.what()));
    if (store.onSaveFailed) {
        store.onSaveFailed(meetingID_, error);
    }
}

void NoteTextDocument::scheduleSave()
{
    saveTask_.reset();
    const auto store = store_.lock();
    if (!store) {
        return; // a document without a store never saves
    }
    std::weak_ptr<NoteTextDocument> weak = weak_from_this();
    saveTask_ = std::make_unique<DelayedMainTask>(store->clock(), store->main(), store->saveDelay(), [weak] {
        if (const auto document = weak.lock()) {
            document->flush();
        }
    });
}

void NoteTextDocument::editorDidChange(std::string_view text, std::optional<int64_t> recordingTime)
{
    if (closed_ || text == lines_.text()) {
        return;
    }
    auto lines = lines_;
    lines.update(text, recordingTime);
    setLines(std::move(lines));
    scheduleSave();
}

void NoteTextDocument::insert(std::string_view inserted, std::optional<int32_t> at)
{
    if (closed_) {
        return;
    }
    auto units = toUtf16(lines_.text());
    const auto length = static_cast<int32_t>(units.size());
    int32_t position = at ? *at : (selection ? selection->end() : length);
    position = std::clamp(position, 0, length);
    // Never between the halves of a surrogate pair, which would break the character in two.
    if (position > 0 && position < length && (units[position] & 0xFC00) == 0xDC00
        && (units[position - 1] & 0xFC00) == 0xD800) {
        --position;
    }
    const auto insertedUnits = toUtf16(inserted);
    units.insert(static_cast<size_t>(position), insertedUnits);
    auto lines = lines_;
    lines.update(toUtf8(units), std::nullopt);
    setLines(std::move(lines));
    selection = NoteTextRange{position + static_cast<int32_t>(insertedUnits.size()), 0};
    raiseRevision();
    scheduleSave();
}

NoteTodoToggleResult NoteTextDocument::toggleTodo(int line, std::string_view expectedText)
{
    if (closed_) {
        return NoteTodoToggleResult::changed();
    }
    const auto toggled = NoteTodoTick::toggling(line, expectedText, lines_.text());
    if (!toggled) {
        return NoteTodoToggleResult::changed();
    }
    auto lines = lines_;
    lines.update(toggled->text, std::nullopt);
    setLines(std::move(lines));
    raiseRevision();
    scheduleSave();
    return NoteTodoToggleResult::toggled(toggled->checked);
}

void NoteTextDocument::replaceMarkdown(std::string_view stored)
{
    if (closed_ || stored == markdown()) {
        return;
    }
    setLines(LiveNoteLines(stored));
    raiseRevision();
    scheduleSave();
}

void NoteTextDocument::flush()
{
    saveTask_.reset();
    const auto store = store_.lock();
    if (!store || closed_) {
        return;
    }
    if (conflict_) {
        keepMineBesideTheirs();
        return;
    }
    const auto mine = markdown();
    if (mine == savedMarkdown_.value_or(std::string())) {
        return;
    }
    if (store->holdsBack && store->holdsBack(fileURL_, mine)) {
        return;
    }
    std::string written;
    try {
        const auto onDisk = store->disk().read(fileURL_);
        if (onDisk != savedMarkdown_) {
            diskDidChange(onDisk);
            if (conflict_ || !hasUnsavedChanges()) {
                return;
            }
        }
        written = markdown();
        store->disk().write(written, fileURL_);
    } catch (const std::exception& error) {
        reportFailure(*store, error);
        return;
    }
    savedMarkdown_ = written;
    setSaveError(std::nullopt);
    if (store->onSaved) {
        store->onSaved(meetingID_, written);
    }
}

void NoteTextDocument::reloadFromDisk()
{
    const auto store = store_.lock();
    if (!store || closed_) {
        return;
    }
    std::optional<std::string> onDisk;
    try {
        onDisk = store->disk().read(fileURL_);
    } catch (const std::exception&) {
        onDisk.reset();
    }
    if (onDisk) {
        diskDidChange(onDisk);
        return;
    }
    std::error_code error;
    if (!std::filesystem::exists(fileURL_, error) && !error) {
        diskDidChange(std::nullopt); // the note was deleted
    }
}

void NoteTextDocument::diskDidChange(const std::optional<std::string>& disk)
{
    if (closed_ || disk == savedMarkdown_) {
        return;
    }
    if (conflict_) {
        conflict_->theirs = disk;
        savedMarkdown_ = disk;
        notify(Property::conflict);
        return;
    }
    if (!hasUnsavedChanges()) {
        savedMarkdown_ = disk;
        LiveNoteLines fromDisk(disk.value_or(std::string()));
        if (fromDisk.text() != lines_.text() || fromDisk.stored() != markdown()) {
            setLines(std::move(fromDisk));
            raiseRevision();
        }
        return;
    }
    if (disk && *disk == markdown()) {
        savedMarkdown_ = disk;
        return;
    }
    conflict_ = NoteConflict{savedMarkdown_, markdown(), disk, std::nullopt};
    savedMarkdown_ = disk;
    saveTask_.reset();
    notify(Property::conflict);
    keepMineBesideTheirs();
}

void NoteTextDocument::keepMineBesideTheirs()
{
    if (!conflict_) {
        return;
    }
    const auto store = store_.lock();
    if (!store) {
        return;
    }
    const auto mine = markdown();
    conflict_->mine = mine;
    try {
        conflict_->copyURL = store->disk().writeConflictCopy(mine, fileURL_, conflict_->copyURL);
        setSaveError(std::nullopt);
    } catch (const std::exception& error) {
        reportFailure(*store, error);
    }
    notify(Property::conflict);
}

void NoteTextDocument::resolveConflict(bool keepingMine)
{
    if (!conflict_) {
        return;
    }
    const auto store = store_.lock();
    if (!store || closed_) {
        return;
    }
    const NoteConflict ended = *conflict_;
    conflict_.reset();
    notify(Property::conflict);

    const auto mine = markdown();
    if (keepingMine) {
        try {
            store->disk().write(mine, fileURL_);
        } catch (const std::exception& error) {
            conflict_ = ended;
            notify(Property::conflict);
            reportFailure(*store, error);
            return;
        }
        savedMarkdown_ = mine;
        if (store->onSaved) {
            store->onSaved(meetingID_, mine);
        }
        if (ended.copyURL) {
            // A copy that still holds exactly the saved text adds nothing; anything else stays.
            std::optional<std::string> copy;
            try {
                copy = store->disk().read(*ended.copyURL);
            } catch (const std::exception&) {
                copy.reset();
            }
            if (copy && *copy == mine) {
                store->disk().removeConflictCopy(*ended.copyURL);
            }
        }
        return;
    }

    if (ended.copyURL) {
        try {
            store->disk().writeConflictCopy(mine, fileURL_, ended.copyURL);
        } catch (const std::exception&) {
            // The copy keeps the text of its last successful write.
        }
    }
    setLines(LiveNoteLines(ended.theirs.value_or(std::string())));
    raiseRevision();
}

void NoteTextDocument::rememberSelection()
{
    const auto store = store_.lock();
    if (selection && store) {
        store->cursorMemory().remember(*selection, meetingID_);
    }
}

void NoteTextDocument::adoptSaved(const std::string& text)
{
    savedMarkdown_ = text;
    if (text != markdown()) {
        setLines(LiveNoteLines(text));
        raiseRevision();
    }
}

void NoteTextDocument::close()
{
    saveTask_.reset();
    closed_ = true;
    const bool hadConflict = conflict_.has_value();
    conflict_.reset();
    selection.reset();
    savedMarkdown_.reset();
    setLines(LiveNoteLines());
    if (hadConflict) {
        notify(Property::conflict);
    }
    raiseRevision();
}

} // namespace lumivane
