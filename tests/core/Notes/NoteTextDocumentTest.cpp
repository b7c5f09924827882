#include "core/Library/LibraryWriteCoordinator.h"
#include "core/Notes/NoteDocumentStore.h"
#include "core/Notes/NoteTextDocument.h"
#include "core/Notes/SyncConflictCopies.h"
#include "core/base/AtomicFile.h"
#include "core/concurrency/FakeClock.h"
#include "core/concurrency/ManualMainExecutor.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Real files in a private library, with a disk whose writes can be made to fail and are counted.
class NoteDocumentFixture : public ::testing::Test {
protected:
    NoteDocumentFixture()
    {
        folder = env.libraryRoot() / "20260101-100000-0f1e2d3c-0000-4000-8000-000000000001";
        fs::create_directories(folder);
        note = folder / "raw-notes.md";
        store = makeStore(false);
    }

    std::shared_ptr<NoteDocumentStore> makeStore(bool observesSync)
    {
        const auto plain = NoteDocumentDisk::plainFiles("1a2b3c4d");
        NoteDocumentStore::Options options;
        options.disk.read = plain.read;
        options.disk.write = [this, plain](std::string_view text, const fs::path& url) {
            if (failWrites) {
                throw std::runtime_error("The disk is full.");
            }
            ++writes;
            plain.write(text, url);
        };
        options.disk.writeConflictCopy = [this, plain](std::string_view text, const fs::path& url,
                                                       const std::optional<fs::path>& copy) {
            if (failCopies) {
                throw std::runtime_error("The copy could not be written.");
            }
            ++copyWrites;
            return plain.writeConflictCopy(text, url, copy);
        };
        options.disk.removeConflictCopy = plain.removeConflictCopy;
        options.observesSync = observesSync;
        options.fileNames = {"raw-notes.md"};
        auto made = NoteDocumentStore::make(std::move(options), main, clock);
        made->onSaveFailed = [this](const Uuid&, const std::exception&) { ++failures; };
        return made;
    }

    std::shared_ptr<NoteTextDocument> open() { return store->document(id, note); }
    std::string onDisk() const { return testing::readFile(note); }
    std::vector<fs::path> conflictCopies() const
    {
        std::vector<fs::path> copies;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().find(".conflict-") != std::string::npos) {
                copies.push_back(entry.path());
            }
        }
        return copies;
    }

    testing::TestEnvironment env;
    ManualMainExecutor main;
    FakeClock clock;
    fs::path folder;
    fs::path note;
    Uuid id = *Uuid::parse("0F1E2D3C-0000-4000-8000-000000000001");
    bool failWrites = false;
    bool failCopies = false;
    int writes = 0;
    int copyWrites = 0;
    int failures = 0;
    std::shared_ptr<NoteDocumentStore> store;
};

TEST_F(NoteDocumentFixture, ABurstOfEditsWritesOnceAQuietMomentAfterTheLast)
{
    const auto document = open();
    std::string typed;
    for (int edit = 0; edit < 10; ++edit) {
        typed += "x";
        document->editorDidChange(typed, std::nullopt);
        clock.advance(100ms);
        main.runPending();
    }
    clock.advance(300ms); // 400 ms after the last edit
    main.runPending();
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(document->hasUnsavedChanges());

    clock.advance(100ms);
    ASSERT_TRUE(main.runUntil([&] { return writes == 1; }, 5s));
    EXPECT_EQ(onDisk(), "xxxxxxxxxx");
    EXPECT_FALSE(document->hasUnsavedChanges());
    EXPECT_FALSE(document->hasPendingSave());
    EXPECT_EQ(document->externalRevision(), 0) << "typing is not an outside change";
}

TEST_F(NoteDocumentFixture, AnEmptyNewNoteIsNeverWritten)
{
    const auto document = open();
    EXPECT_EQ(document->savedMarkdown(), std::nullopt);
    document->editorDidChange("draft", std::nullopt);
    document->editorDidChange("", std::nullopt);
    document->flush();
    EXPECT_FALSE(fs::exists(note));
    EXPECT_EQ(writes, 0);

    document->editorDidChange(document->text(), 5000); // the same text again
    EXPECT_FALSE(document->hasPendingSave());
}

TEST_F(NoteDocumentFixture, InsertPlacesTextAndCaret)
{
    struct Case {
        std::optional<int32_t> at;
        std::optional<NoteTextRange> selection;
        std::string expected;
        int32_t caret;
    };
    // "héllo" is five UTF-16 units; the emoji is two.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, "héllo😀!", 8},
        {std::nullopt, NoteTextRange{1, 2}, "hél!lo😀", 4},
        {99, std::nullopt, "héllo😀!", 8},
        {-4, std::nullopt, "!héllo😀", 1},
        {6, std::nullopt, "héllo!😀", 6}, // inside the emoji: before it, never between its halves
    };
    for (const auto& c : cases) {
        NoteTextDocument document(id, note, "héllo😀");
        document.selection = c.selection;
        document.insert("!", c.at);
        EXPECT_EQ(document.text(), c.expected);
        EXPECT_EQ(document.selection, (NoteTextRange{c.caret, 0})) << c.expected;
        EXPECT_EQ(document.externalRevision(), 1);
    }
}

TEST_F(NoteDocumentFixture, ToggleTodoAnswersChangedWhenTheLineMovedOnOrTheDocumentClosed)
{
    testing::writeFile(note, "- [ ] Call Ana\n- [ ] Send deck");
    const auto document = open();
    EXPECT_EQ(document->toggleTodo(1, "Send deck"), NoteTodoToggleResult::toggled(true));
    EXPECT_EQ(document->text(), "- [ ] Call Ana\n- [x] Send deck");
    EXPECT_EQ(document->externalRevision(), 1);
    EXPECT_EQ(document->toggleTodo(0, "Call Bo"), NoteTodoToggleResult::changed());
    EXPECT_EQ(document->text(), "- [ ] Call Ana\n- [x] Send deck");
    document->flush();
    EXPECT_EQ(onDisk(), "- [ ] Call Ana\n- [x] Send deck");

    ASSERT_TRUE(store->close(id));
    EXPECT_EQ(document->toggleTodo(0, "Call Ana"), NoteTodoToggleResult::changed());
    EXPECT_EQ(document->text(), "");
    EXPECT_EQ(document->savedMarkdown(), std::nullopt);
    document->editorDidChange("ignored", std::nullopt);
    EXPECT_EQ(document->text(), "");
}

TEST_F(NoteDocumentFixture, OutsideChangesAreTakenInWithoutConflictWhenNothingIsLost)
{
    testing::writeFile(note, "[t=00:00:05] one");
    const auto document = open();
    EXPECT_EQ(document->lineTimes(), (std::vector<std::optional<int64_t>>{5000}));

    document->diskDidChange(std::string("[t=00:00:05] one")); // what it already knew
    EXPECT_EQ(document->externalRevision(), 0);

    document->diskDidChange(std::string("[t=00:00:09] one")); // only the time moved
    EXPECT_EQ(document->lineTimes(), (std::vector<std::optional<int64_t>>{9000}));
    EXPECT_EQ(document->externalRevision(), 1);

    document->editorDidChange("one two", std::nullopt);
    document->diskDidChange(document->markdown()); // the file already holds the user's text
    EXPECT_FALSE(document->conflict());
    EXPECT_FALSE(document->hasUnsavedChanges());

    fs::remove(note);
    document->diskDidChange(std::nullopt); // deleted, nothing unsaved: the document empties
    EXPECT_EQ(document->text(), "");
    document->flush();
    EXPECT_FALSE(fs::exists(note)) << "an empty text is not written back";
}

TEST_F(NoteDocumentFixture, ASaveThatFindsTheFileChangedOpensAConflictInsteadOfOverwriting)
{
    testing::writeFile(note, "base");
    const auto document = open();
    document->editorDidChange("base, mine", std::nullopt);
    testing::writeFile(note, "base, theirs");

    document->flush();
    ASSERT_TRUE(document->conflict());
    EXPECT_EQ(document->conflict()->base, "base");
    EXPECT_EQ(document->conflict()->theirs, "base, theirs");
    EXPECT_EQ(onDisk(), "base, theirs");
    EXPECT_EQ(document->text(), "base, mine") << "the screen keeps the user's text";
    const auto copy = document->conflict()->copyURL;
    ASSERT_TRUE(copy);
    EXPECT_EQ(testing::readFile(*copy), "base, mine");

    // Further flushes rewrite the same copy; further outside changes only move `theirs`.
    document->editorDidChange("base, mine, more", std::nullopt);
    document->flush();
    EXPECT_EQ(document->conflict()->copyURL, copy);
    EXPECT_EQ(testing::readFile(*copy), "base, mine, more");
    EXPECT_EQ(conflictCopies().size(), 1u);
    document->diskDidChange(std::nullopt);
    EXPECT_EQ(document->conflict()->theirs, std::nullopt);
    EXPECT_EQ(document->text(), "base, mine, more");
    EXPECT_EQ(writes, 0);
}

TEST_F(NoteDocumentFixture, KeepingMineWritesTheNoteAndDropsOnlyAnIdenticalCopy)
{
    testing::writeFile(note, "base");
    const auto document = open();
    document->editorDidChange("mine", std::nullopt);
    document->diskDidChange(std::string("theirs"));
    const auto copy = *document->conflict()->copyURL;

    failWrites = true;
    document->resolveConflict(true);
    ASSERT_TRUE(document->conflict()) << "a failed write restores the conflict";
    EXPECT_TRUE(document->saveError());
    EXPECT_EQ(failures, 1);

    failWrites = false;
    document->resolveConflict(true);
    EXPECT_FALSE(document->conflict());
    EXPECT_EQ(onDisk(), "mine");
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(document->hasUnsavedChanges());

    // Typed after the last copy write: the copy differs and stays.
    document->editorDidChange("mine again", std::nullopt);
    document->diskDidChange(std::string("theirs again"));
    const auto second = *document->conflict()->copyURL;
    document->editorDidChange("mine again, typed on", std::nullopt);
    document->resolveConflict(true);
    EXPECT_EQ(onDisk(), "mine again, typed on");
    EXPECT_TRUE(fs::exists(second));
}

TEST_F(NoteDocumentFixture, KeepingTheirsAfterADeleteLeavesTheDocumentEmptyAndWritesNothing)
{
    testing::writeFile(note, "base");
    const auto document = open();
    document->editorDidChange("mine", std::nullopt);
    fs::remove(note);
    document->reloadFromDisk();
    ASSERT_TRUE(document->conflict());
    EXPECT_EQ(document->conflict()->theirs, std::nullopt);
    const auto copy = *document->conflict()->copyURL;

    document->editorDidChange("mine, last words", std::nullopt);
    document->resolveConflict(false);
    EXPECT_FALSE(document->conflict());
    EXPECT_EQ(document->text(), "");
    EXPECT_FALSE(document->hasUnsavedChanges());
    EXPECT_FALSE(fs::exists(note));
    EXPECT_EQ(testing::readFile(copy), "mine, last words") << "the copy holds the user's last text";
}

TEST_F(NoteDocumentFixture, KeepingTheirsWithoutAnyWrittenCopyDropsTheUsersTextAsChosen)
{
    testing::writeFile(note, "base");
    const auto document = open();
    document->editorDidChange("mine", std::nullopt);
    failCopies = true;
    document->diskDidChange(std::string("theirs"));
    ASSERT_TRUE(document->conflict());
    EXPECT_FALSE(document->conflict()->copyURL);
    EXPECT_EQ(document->saveError(), "The copy could not be written.");
    EXPECT_FALSE(store->close(id)) << "closing would lose the user's text";

    document->resolveConflict(false);
    EXPECT_EQ(document->text(), "theirs");
    EXPECT_TRUE(conflictCopies().empty());
}

TEST_F(NoteDocumentFixture, HeldBackAndFailedSavesKeepTheEdits)
{
    const auto document = open();
    store->holdsBack = [](const fs::path&, const std::string& text) { return text == "held"; };
    document->editorDidChange("held", std::nullopt);
    document->flush();
    EXPECT_TRUE(document->hasUnsavedChanges());
    EXPECT_FALSE(fs::exists(note));
    EXPECT_FALSE(store->close(id));

    failWrites = true;
    document->editorDidChange("written", std::nullopt);
    document->flush();
    EXPECT_EQ(document->saveError(), "The disk is full.");
    EXPECT_TRUE(document->hasUnsavedChanges());
    EXPECT_FALSE(store->close(id)) << "a failed save keeps the document open";
    EXPECT_EQ(store->openDocument(id), document);

    failWrites = false;
    document->flush();
    EXPECT_EQ(document->saveError(), std::nullopt);
    EXPECT_EQ(onDisk(), "written");
}

TEST_F(NoteDocumentFixture, AConflictWhoseCopyWasWrittenDoesNotBlockClosing)
{
    testing::writeFile(note, "base");
    const auto document = open();
    document->editorDidChange("mine", std::nullopt);
    testing::writeFile(note, "theirs");
    document->reloadFromDisk();
    ASSERT_TRUE(document->conflict()->copyURL);
    EXPECT_TRUE(store->close(id));
    EXPECT_TRUE(document->isClosed());
    EXPECT_EQ(document->text(), "");
    EXPECT_FALSE(store->openDocument(id));
    document->resolveConflict(true);
    EXPECT_EQ(onDisk(), "theirs");
}

TEST_F(NoteDocumentFixture, TheStoreSharesOneDocumentAndReloadsOneNobodyHolds)
{
    testing::writeFile(note, "first");
    const auto document = open();
    EXPECT_EQ(store->document(id, folder / "elsewhere.md"), document);

    testing::writeFile(note, "second");
    EXPECT_EQ(store->document(id, note)->text(), "second") << "saved and unheld: reloaded";

    store->retain(*document);
    testing::writeFile(note, "third");
    EXPECT_EQ(store->document(id, note)->text(), "second") << "held by a view: left as it is";

    store->release(*document);
    EXPECT_FALSE(store->openDocument(id)) << "the last release of a saved document forgets it";
    store->release(*document); // unmatched: stays at zero
    EXPECT_EQ(document->openCount(), 0);

    const Uuid other = Uuid::random();
    const auto fresh = store->document(other, folder / "missing.md");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->savedMarkdown(), std::nullopt);

    testing::writeFile(folder / "broken.md", "\xff\xfe");
    EXPECT_FALSE(store->document(Uuid::random(), folder / "broken.md"));
}

TEST_F(NoteDocumentFixture, ReleaseAndDropKeepDocumentsThatStillHoldWork)
{
    const auto document = open();
    store->retain(*document);
    document->editorDidChange("edit", std::nullopt);
    EXPECT_FALSE(store->drop(*document)) << "held by a view";
    EXPECT_EQ(writes, 0) << "drop does not flush a held document";

    failWrites = true;
    store->release(*document);
    EXPECT_EQ(store->openDocument(id), document) << "unsaved after a failed save: kept";
    failWrites = false;
    EXPECT_TRUE(store->drop(*document));
    EXPECT_EQ(onDisk(), "edit");
    EXPECT_FALSE(store->openDocument(id));
}

TEST_F(NoteDocumentFixture, SyncWritesReachOpenDocumentsAndApplicationWritesDoNot)
{
    store = makeStore(true);
    testing::writeFile(note, "base");
    const auto document = open();

    const auto write = [&](LibraryWriteCoordinator::Origin origin, const fs::path& path, const std::string& text) {
        LibraryWriteCoordinator::perform(path, origin, [&] { writeFileAtomically(path, text); });
    };
    write(LibraryWriteCoordinator::Origin::app, note, "by the app");
    EXPECT_EQ(document->text(), "base");
    write(LibraryWriteCoordinator::Origin::sync, folder / "enhanced.md", "other file");
    EXPECT_EQ(document->text(), "base");

    // From another thread: the store hops to the main thread first.
    std::thread([&] { write(LibraryWriteCoordinator::Origin::sync, note, "from sync"); }).join();
    EXPECT_EQ(document->text(), "base");
    ASSERT_TRUE(main.runUntil([&] { return document->text() == "from sync"; }, 5s));

    // Unsaved edits meet a sync write: the note keeps the other version, mine goes to a named copy.
    document->editorDidChange("mine", std::nullopt);
    write(LibraryWriteCoordinator::Origin::sync, note, "theirs");
    ASSERT_TRUE(document->conflict());
    EXPECT_EQ(onDisk(), "theirs");
    const auto copy = *document->conflict()->copyURL;
    const auto parsed = SyncConflictCopies::parse(copy.filename().string());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(copy.filename().string().substr(0, 28), "raw-notes.conflict-1a2b3c4d-");
    EXPECT_EQ(testing::readFile(copy), "mine");

    document->resolveConflict(true);
    EXPECT_EQ(onDisk(), "mine");
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(NoteDocumentFixture, FileChangedMatchesLinkedAndPrivatePrefixedPaths)
{
    testing::writeFile(note, "base");
    const auto linked = env.root() / "linked";
    fs::create_directory_symlink(folder, linked);
    const auto document = store->document(id, linked / "raw-notes.md");
    testing::writeFile(note, "changed");
    store->fileChanged(fs::path("/private") / note.relative_path());
    EXPECT_EQ(document->text(), "changed");
    testing::writeFile(note, "again");
    store->changedOutside(id);
    EXPECT_EQ(document->text(), "again");
}

TEST_F(NoteDocumentFixture, WriteThroughLetsTheOpenDocumentAdoptTheText)
{
    testing::writeFile(note, "old");
    const auto document = open();
    store->writeThrough("[t=00:00:01] new", id, note);
    EXPECT_EQ(onDisk(), "[t=00:00:01] new");
    EXPECT_EQ(document->text(), "new");
    EXPECT_FALSE(document->hasUnsavedChanges());
    EXPECT_EQ(document->externalRevision(), 1);

    failWrites = true;
    EXPECT_THROW(store->writeThrough("lost", id, note), std::runtime_error);
    EXPECT_EQ(document->text(), "new");
}

} // namespace
} // namespace lumivane
