#include "core/Words/WordFixBook.h"

#include "core/Library/LibraryWriteCoordinator.h"
#include "core/Models/MeetingMetadata.h"
#include "core/Words/WordFixHints.h"
#include "core/text/UnicodeText.h"

#include <algorithm>

namespace lumivane {

namespace {

bool sameScope(const WordFix& a, const WordFix& b)
{
    return a.folderID == b.folderID && a.kind == b.kind;
}

bool isLike(const WordFix& entry, const WordFix& fix)
{
    if (!sameScope(entry, fix)) {
        return false;
    }
    if (fix.kind == WordFix::Kind::spelling) {
        return text::lowercased(entry.writeAs) == text::lowercased(fix.writeAs);
    }
    for (const auto& phrase : fix.heardAs) {
        const auto lower = text::lowercased(phrase);
        for (const auto& existing : entry.heardAs) {
            if (text::lowercased(existing) == lower) {
                return true;
            }
        }
    }
    return false;
}

std::vector<std::string> mergedPhrases(const std::vector<std::string>& existing, const std::vector<std::string>& added)
{
    auto phrases = existing;
    for (const auto& phrase : added) {
        const auto lower = text::lowercased(phrase);
        const bool known = std::any_of(phrases.begin(), phrases.end(),
                                       [&](const std::string& held) { return text::lowercased(held) == lower; });
        if (!known) {
            phrases.push_back(phrase);
        }
    }
    if (phrases.size() > WordFix::maximumHeardAsCount) {
        phrases.resize(WordFix::maximumHeardAsCount);
    }
    return phrases;
}

} // namespace

void WordFixBook::attach(std::optional<WordFixStore> store)
{
    store_ = std::move(store);
    reload();
}

void WordFixBook::reload()
{
    if (!store_) {
        fixes_.clear();
        return;
    }
    try {
        fixes_ = store_->load();
        problem_.reset();
    } catch (const std::exception& error) {
        fixes_.clear();
        problem_ = error.what();
    }
}

std::optional<WordFix> WordFixBook::entry(const Uuid& id) const
{
    const auto found = std::find_if(fixes_.begin(), fixes_.end(), [&](const WordFix& fix) { return fix.id == id; });
    return found == fixes_.end() ? std::nullopt : std::optional<WordFix>(*found);
}

std::optional<std::string> WordFixBook::write(const std::function<void(std::vector<WordFix>&)>& change)
{
    try {
        LibraryWriteCoordinator::withLock([&] {
            auto list = store_->load();
            change(list);
            store_->save(list);
        });
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
}

std::optional<WordFix> WordFixBook::add(const WordFix& fix)
{
    const auto normalized = fix.normalized();
    if (!normalized || !canWrite()) {
        return std::nullopt;
    }
    WordFix stored;
    if (auto failure = write([&](std::vector<WordFix>& list) { stored = merge(*normalized, list); })) {
        problem_ = std::move(failure);
        return std::nullopt;
    }
    reload();
    return stored;
}

void WordFixBook::update(const Uuid& id, const std::function<void(WordFix&)>& change, Instant now)
{
    if (!canWrite()) {
        return;
    }
    auto failure = write([&](std::vector<WordFix>& list) {
        const auto found = std::find_if(list.begin(), list.end(), [&](const WordFix& fix) { return fix.id == id; });
        if (found != list.end()) {
            change(*found);
            found->updatedAt = now;
        }
    });
    reload();
    if (failure) {
        problem_ = std::move(failure); // the reload must not make a failed save look saved
    }
}

void WordFixBook::setPinned(bool pinned, const Uuid& id, Instant now)
{
    update(id, [pinned](WordFix& fix) { fix.pinned = pinned; }, now);
}

void WordFixBook::remove(const Uuid& id)
{
    if (!canWrite()) {
        return;
    }
    auto failure = write([&](std::vector<WordFix>& list) {
        std::erase_if(list, [&](const WordFix& fix) { return fix.id == id; });
    });
    reload();
    if (failure) {
        problem_ = std::move(failure);
    }
}

bool WordFixBook::append(const std::vector<WordFix>& fixes)
{
    if (!canWrite()) {
        return false;
    }
    if (fixes.empty()) {
        reload();
        return true;
    }
    if (auto failure = write([&](std::vector<WordFix>& list) { list.insert(list.end(), fixes.begin(), fixes.end()); })) {
        problem_ = std::move(failure);
        return false;
    }
    reload();
    return true;
}

std::optional<std::size_t> WordFixBook::existingIndex(const WordFix& fix, const std::vector<WordFix>& list)
{
    for (std::size_t index = 0; index < list.size(); ++index) {
        if (isLike(list[index], fix)) {
            return index;
        }
    }
    return std::nullopt;
}

WordFix WordFixBook::merge(const WordFix& fix, std::vector<WordFix>& list)
{
    const auto index = existingIndex(fix, list);
    if (!index) {
        list.push_back(fix);
        return fix;
    }
    auto& entry = list[*index];
    entry.writeAs = fix.writeAs;
    entry.heardAs = mergedPhrases(entry.heardAs, fix.heardAs);
    entry.learned = entry.learned || fix.learned;
    entry.updatedAt = fix.updatedAt;
    return entry;
}

WordFixLayer WordFixBook::layer(const std::optional<Uuid>& folderID, const std::vector<WordFixUndo>& undos) const
{
    return WordFixLayer(fixes_, folderID, undos);
}

WordFixLayer WordFixBook::layer(const MeetingMetadata& meeting) const
{
    return layer(meeting.folderID, meeting.wordFixUndos);
}

std::vector<std::string> WordFixBook::contextualStrings(const std::optional<Uuid>& folderID) const
{
    return WordFixHints::contextualStrings(fixes_, folderID);
}

std::optional<std::string> WordFixBook::whisperPrompt(const std::optional<Uuid>& folderID,
                                                      const std::vector<std::string>& legacyTerms) const
{
    return WordFixHints::whisperPrompt(fixes_, folderID, legacyTerms);
}

std::optional<std::string> WordFixBook::aiLine(const std::optional<Uuid>& folderID) const
{
    return WordFixHints::aiLine(fixes_, folderID);
}

} // namespace lumivane
