#include "core/Words/WordFixBook.h"
#include "core/Words/WordsPage.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

const Instant t0 = Instant::fromSecondsSince1970(1'767'225'600);

WordFix fix(std::vector<std::string> heard, std::string writeAs, std::optional<Uuid> folder = std::nullopt,
            Instant at = t0)
{
    return WordFix(Uuid::random(), WordFix::Kind::fix, std::move(heard), std::move(writeAs), folder, false, false, at, at);
}

WordFix spelling(std::string writeAs)
{
    return WordFix(Uuid::random(), WordFix::Kind::spelling, {}, std::move(writeAs), std::nullopt, false, false, t0, t0);
}

class WordFixBookTest : public ::testing::Test {
protected:
    WordFixBookTest() : url(env.libraryRoot() / "word-fixes.json") { book.attach(WordFixStore(url)); }

    std::string onDisk() const { return testing::readFile(url); }

    testing::TestEnvironment env;
    fs::path url;
    WordFixBook book;
};

TEST_F(WordFixBookTest, AddingMergesIntoALikeEntryOfTheSameScope)
{
    const auto first = book.add(fix({"Miss Vondra", "Vondra"}, "Mrs. Vondu"));
    ASSERT_TRUE(first);
    const auto merged = book.add(fix({"miss vondra", "Ms Vondra"}, "Mrs Vondu", std::nullopt, t0 + 60));
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->id, first->id);
    EXPECT_EQ(merged->createdAt, first->createdAt);
    EXPECT_EQ(merged->updatedAt, t0 + 60);
    EXPECT_EQ(merged->writeAs, "Mrs Vondu");
    EXPECT_EQ(merged->heardAs, (std::vector<std::string>{"Miss Vondra", "Vondra", "Ms Vondra"}));
    ASSERT_EQ(book.fixes().size(), 1u);

    const auto scoped = book.add(fix({"Miss Vondra"}, "Mrs. Vondu", Uuid::random()));
    EXPECT_NE(scoped->id, first->id);
    EXPECT_EQ(book.fixes().size(), 2u);

    const auto name = book.add(spelling("lumivane"));
    const auto renamed = book.add(spelling("Lumivane"));
    EXPECT_EQ(renamed->id, name->id);
    EXPECT_EQ(renamed->writeAs, "Lumivane");
    EXPECT_EQ(book.fixes().size(), 3u);

    std::vector<std::string> many;
    for (int n = 0; n < 25; ++n) {
        many.push_back("p" + std::to_string(n));
    }
    std::vector<WordFix> list{fix({"p0", "a", "b", "c", "d"}, "X")};
    const auto capped = WordFixBook::merge(fix(std::vector<std::string>(many.begin(), many.begin() + 20), "X"), list);
    EXPECT_EQ(capped.heardAs.size(), 20u);
    EXPECT_EQ(capped.heardAs[4], "d") << "old phrases first";

    const auto before = onDisk();
    EXPECT_FALSE(book.add(fix({}, "Nobody")));
    EXPECT_FALSE(book.add(fix({"x"}, "   ")));
    EXPECT_EQ(onDisk(), before);
}

TEST_F(WordFixBookTest, AProblemMakesTheBookReadOnly)
{
    testing::writeFile(url, R"({"version":2,"fixes":[]})");
    book.reload();
    EXPECT_EQ(book.problem(), "The words file is version 2, but this build supports version 1.");
    EXPECT_FALSE(book.add(fix({"a"}, "b")));
    EXPECT_FALSE(book.append({fix({"a"}, "b")}));
    book.update(Uuid::random(), [](WordFix& f) { f.writeAs = "z"; }, t0);
    book.setPinned(true, Uuid::random(), t0);
    book.remove(Uuid::random());
    EXPECT_EQ(onDisk(), R"({"version":2,"fixes":[]})");

    json many{{"version", 1}, {"fixes", json::array()}};
    for (int n = 0; n < 5001; ++n) {
        many["fixes"].push_back({{"id", Uuid::random().uuidString()}, {"kind", "spelling"}, {"writeAs", "w" + std::to_string(n)},
                                 {"createdAt", "2026-01-01T00:00:00Z"}});
    }
    testing::writeFile(url, many.dump());
    book.reload();
    EXPECT_EQ(book.problem(), "The words file holds too many entries (5001).");
    EXPECT_TRUE(book.fixes().empty());
    EXPECT_FALSE(book.add(spelling("x")));
}

TEST_F(WordFixBookTest, WritesCarryOverWhatThisBuildDoesNotKnow)
{
    const auto known = Uuid::random();
    testing::writeFile(url, json{{"version", 1},
                                 {"future", {{"a", 1}}},
                                 {"fixes",
                                  {{{"id", known.uuidString()}, {"kind", "fix"}, {"heardAs", {"old"}}, {"writeAs", "Old"},
                                    {"createdAt", "2026-01-01T00:00:00Z"}, {"colour", "blue"}},
                                   {{"id", Uuid::random().uuidString()}, {"kind", "acronym"}, {"writeAs", "NASA"},
                                    {"createdAt", "2026-01-01T00:00:00Z"}}}}}
                                .dump());
    book.reload();
    ASSERT_EQ(book.fixes().size(), 1u);
    EXPECT_EQ(book.fixes()[0].updatedAt, book.fixes()[0].createdAt);

    book.update(known, [](WordFix& f) { f.writeAs = "New"; }, t0 + 5);
    EXPECT_EQ(book.problem(), std::nullopt);
    EXPECT_EQ(book.entry(known)->writeAs, "New");
    EXPECT_EQ(book.entry(known)->updatedAt, t0 + 5);
    const auto written = json::parse(onDisk());
    EXPECT_EQ(written["future"], json({{"a", 1}}));
    EXPECT_EQ(written["fixes"][0]["colour"], "blue");
    EXPECT_EQ(written["fixes"][1]["kind"], "acronym");
    EXPECT_FALSE(written["fixes"][0].contains("pinned"));

    book.remove(Uuid::random()); // not in the file: rewritten unchanged
    EXPECT_EQ(book.fixes().size(), 1u);
    book.setPinned(true, known, t0 + 9);
    EXPECT_TRUE(book.entry(known)->pinned);
    book.remove(known);
    EXPECT_TRUE(book.fixes().empty());

    EXPECT_TRUE(book.append({}));
    EXPECT_TRUE(book.append({fix({"a"}, "A"), fix({"a"}, "B")}));
    EXPECT_EQ(book.fixes().size(), 2u) << "appended as they are, without merging";
}

// A save that fails must stay visible: the reload after it reads the old file fine, and without care
// the book would show no problem, as if the change had been saved.
TEST_F(WordFixBookTest, AFailedSaveOfAnEditStaysVisibleAfterTheReload)
{
    const auto entry = *book.add(fix({"heard"}, "A"));
    auto padded = json::parse(onDisk());
    padded["padding"] = std::string(1000, 'x');
    testing::writeFile(url, padded.dump());
    book.update(entry.id, [](WordFix&) {}, t0); // rewrites the file in the library layout
    const auto size = onDisk().size();
    padded = json::parse(onDisk());
    padded["padding"] = std::string(1000 + WordFixStore::sizeLimit - 30 - size, 'x');
    testing::writeFile(url, padded.dump(2));
    book.update(entry.id, [](WordFix&) {}, t0);
    ASSERT_EQ(book.problem(), std::nullopt) << "the padded file is within the limit: " << onDisk().size();
    const auto before = onDisk();

    book.update(entry.id, [](WordFix& f) { f.writeAs = std::string(100, 'W'); }, t0 + 1);
    ASSERT_TRUE(book.problem());
    EXPECT_NE(book.problem()->find("too large"), std::string::npos) << *book.problem();
    EXPECT_EQ(book.entry(entry.id)->writeAs, "A");
    EXPECT_EQ(onDisk(), before);

    book.add(fix({"other"}, "B"));
    EXPECT_TRUE(book.problem()) << "read-only until the user acts on the failure";
    book.reload(); // the user acts on it: the next reload clears it
    EXPECT_EQ(book.problem(), std::nullopt);
    book.remove(entry.id);
    EXPECT_EQ(book.problem(), std::nullopt);
    EXPECT_TRUE(book.fixes().empty());
}

TEST(WordsPage, ListingTabsAndDrafts)
{
    auto a = fix({"a"}, "A", std::nullopt, t0);
    auto b = spelling("B");
    b.pinned = true;
    b.updatedAt = t0 - 1000;
    auto c = fix({"c"}, "C", std::nullopt, t0);
    auto d = fix({"d"}, "D", std::nullopt, t0 + 10);
    const auto sorted = WordsListing::sorted({a, b, c, d});
    EXPECT_EQ(sorted[0].id, b.id);
    EXPECT_EQ(sorted[1].id, d.id);
    EXPECT_EQ(sorted[2].id.uuidString() < sorted[3].id.uuidString(), true);
    EXPECT_EQ(WordsListing::entries({a, b, c}, WordsTab::spellings).size(), 1u);
    EXPECT_EQ(WordsListing::entries({a, b, c}, WordsTab::fixes).size(), 2u);
    EXPECT_EQ(WordsListing::entries({a, b, c}, WordsTab::all).size(), 3u);
    EXPECT_EQ(title(WordsTab::spellings), "Spellings");

    WordDraft draft{WordFix::Kind::fix, "  Mrs. Vondu ", " Miss Vondra,, \n  Vondra ,\r\n", std::nullopt};
    EXPECT_EQ(draft.phrases(), (std::vector<std::string>{"Miss Vondra", "Vondra"}));
    EXPECT_TRUE(draft.canSave());
    draft.heardAs = ",\n,\n";
    EXPECT_FALSE(draft.canSave());
    draft.kind = WordFix::Kind::spelling;
    EXPECT_TRUE(draft.canSave());
    draft.writeAs = "   ";
    EXPECT_FALSE(draft.canSave());

    auto edited = fix({"one, two", "three"}, "X");
    EXPECT_EQ(WordDraft::editing(edited).phrases(), (std::vector<std::string>{"one", "two", "three"}));
    const auto entry = WordDraft{WordFix::Kind::fix, "Y", "p", std::nullopt}.newEntry(true, t0);
    EXPECT_TRUE(entry.learned);
    EXPECT_EQ(entry.createdAt, t0);
    WordDraft{WordFix::Kind::spelling, "Z", "ignored", std::nullopt}.apply(edited);
    EXPECT_TRUE(edited.heardAs.empty());
    EXPECT_EQ(edited.kind, WordFix::Kind::fix) << "apply keeps the kind";

    const auto id = Uuid::random();
    EXPECT_EQ(WordEditorTarget::makeNew(WordFix::Kind::spelling).id(), "new-spelling");
    EXPECT_EQ(WordEditorTarget::makeEdit(id), WordEditorTarget::makeEdit(id));
    EXPECT_EQ(WordEditorTarget::makeEdit(id).id(), "edit-" + id.uuidString());

    const WordChipOffer first("Vondra", "Vondu", std::nullopt);
    const WordChipOffer second("Ana", "Anna", std::nullopt);
    EXPECT_FALSE(WordChipOffer::withdraws(first, second));
    EXPECT_TRUE(WordChipOffer::withdraws(second, second));
    EXPECT_EQ(WordsCopy::chipQuestion("Vondra"), "Always fix \u2018Vondra\u2019?");
}

} // namespace
} // namespace lumivane
