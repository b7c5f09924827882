#include "core/Notes/NoteComparing.h"
#include "core/Notes/NoteConflictCopyName.h"
#include "core/Notes/NoteDocumentStore.h"
#include "core/concurrency/FakeClock.h"
#include "core/concurrency/ManualMainExecutor.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

namespace fs = std::filesystem;

class NoteComparingTest : public ::testing::Test {
protected:
    NoteComparingTest()
    {
        folder = env.libraryRoot() / "20260101-100000-0a0b0c0d-0000-4000-8000-000000000001";
        fs::create_directories(folder);
        note = folder / "raw-notes.md";
        NoteDocumentStore::Options options;
        options.disk = NoteDocumentDisk::plainFiles("1a2b3c4d");
        store = NoteDocumentStore::make(std::move(options), main, clock);
    }

    fs::path copyAt(double seconds, const std::string& text, const char* name = "raw-notes.md")
    {
        const auto url = NoteConflictCopyName::url(folder / name, "99aa88bb", Instant::fromSecondsSince1970(seconds));
        testing::writeFile(url, text);
        return url;
    }

    std::function<bool(const std::string&, const std::string&)> recorder(bool succeeds)
    {
        return [this, succeeds](const std::string& title, const std::string& markdown) {
            created.emplace_back(title, markdown);
            return succeeds;
        };
    }

    testing::TestEnvironment env;
    ManualMainExecutor main;
    FakeClock clock;
    fs::path folder;
    fs::path note;
    Uuid id = Uuid::random();
    std::shared_ptr<NoteDocumentStore> store;
    std::vector<std::pair<std::string, std::string>> created;
};

TEST_F(NoteComparingTest, OffersTheNewestReadableCopyOfTheTypedNotes)
{
    testing::writeFile(note, "shown");
    const auto document = store->document(id, note);
    EXPECT_FALSE(NoteComparing::compare(folder, *document, "this computer"));

    copyAt(1'700'000'000, "older");
    const auto newest = copyAt(1'800'000'000, "[t=00:01:23] newest");
    copyAt(1'900'000'000, "transcript", "transcript.json");
    const auto compare = NoteComparing::compare(folder, *document, "this computer");
    ASSERT_TRUE(compare);
    EXPECT_EQ(compare->current, (NoteVersion{"Shown now", std::nullopt, "shown"}));
    EXPECT_EQ(compare->other.headline, "From another device");
    EXPECT_EQ(compare->other.markdown, "[t=00:01:23] newest");
    EXPECT_EQ(compare->other.text(), "newest");
    EXPECT_TRUE(compare->other.detail && !compare->other.detail->empty());
    EXPECT_EQ(compare->source, (NoteCompare::Source{NoteCompare::Source::Kind::copy, newest}));
    EXPECT_EQ(compare->otherNoteSuffix(), "(from another device)");

    testing::writeFile(newest, "\xff\xfe");
    EXPECT_FALSE(NoteComparing::compare(folder, *document, "this computer")) << "older copies are not tried";
}

TEST_F(NoteComparingTest, AnOpenConflictComesFirst)
{
    testing::writeFile(note, "base");
    const auto document = store->document(id, note);
    document->editorDidChange("mine", std::nullopt);
    document->diskDidChange(std::nullopt);
    copyAt(1'800'000'000, "a copy");

    auto compare = NoteComparing::compare(folder, *document, "this computer");
    ASSERT_TRUE(compare);
    EXPECT_EQ(compare->current, (NoteVersion{"On this computer", "Your edits, not yet saved over the other", "mine"}));
    EXPECT_EQ(compare->other, (NoteVersion{"From another device", "Arrived through sync", ""}));
    EXPECT_EQ(compare->source.kind, NoteCompare::Source::Kind::open);
    EXPECT_EQ(NoteComparing::compare(folder, *document, "Studio")->current.headline, "On Studio");

    // Both: the user's text becomes a new note, the document takes the other side.
    EXPECT_FALSE(NoteComparing::resolve(*compare, document, store, "Budget", NoteCompareChoice::both, recorder(false)));
    EXPECT_TRUE(document->conflict()) << "a note that could not be made changes nothing";
    const auto outcome = NoteComparing::resolve(*compare, document, store, "Budget", NoteCompareChoice::both, recorder(true));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(created.back(), (std::pair<std::string, std::string>{"Budget (from this computer)", "mine"}));
    EXPECT_FALSE(document->conflict());
    EXPECT_EQ(document->text(), "");
    EXPECT_FALSE(fs::exists(*compare->source.url));
    EXPECT_EQ(outcome->title(), "Kept both");
    EXPECT_EQ(outcome->message(), "The other version is a new note.");
    EXPECT_FALSE(outcome->undo);
}

TEST_F(NoteComparingTest, KeepingOneVersionCanBeUndone)
{
    testing::writeFile(note, "shown");
    const auto document = store->document(id, note);
    const auto copy = copyAt(1'800'000'000, "theirs");
    const auto compare = *NoteComparing::compare(folder, *document, "this computer");

    const auto outcome = NoteComparing::resolve(compare, document, store, "T", NoteCompareChoice::other, recorder(true));
    ASSERT_TRUE(outcome && outcome->undo);
    EXPECT_EQ(testing::readFile(note), "theirs");
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(outcome->title(), "Kept one version");
    EXPECT_EQ(outcome->message(), "The other version was set aside.");
    EXPECT_TRUE(created.empty());

    outcome->undo();
    EXPECT_EQ(testing::readFile(note), "shown");
    const auto again = NoteComparing::compare(folder, *document, "this computer");
    ASSERT_TRUE(again) << "undo lays the other version beside the note again";
    EXPECT_EQ(again->current.markdown, "shown");
    EXPECT_EQ(again->other.markdown, "theirs");

    const auto kept = NoteComparing::resolve(*again, document, store, "T", NoteCompareChoice::current, recorder(true));
    EXPECT_FALSE(NoteComparing::compare(folder, *document, "this computer"));
    EXPECT_EQ(testing::readFile(note), "shown");
    ASSERT_TRUE(kept && kept->undo);

    const auto both = copyAt(1'900'000'000, "theirs again");
    const auto last = *NoteComparing::compare(folder, *document, "this computer");
    ASSERT_TRUE(NoteComparing::resolve(last, document, store, "Budget", NoteCompareChoice::both, recorder(true)));
    EXPECT_EQ(created.back(), (std::pair<std::string, std::string>{"Budget (from another device)", "theirs again"}));
    EXPECT_FALSE(fs::exists(both));
    EXPECT_EQ(document->text(), "shown");
}

} // namespace
} // namespace lumivane
