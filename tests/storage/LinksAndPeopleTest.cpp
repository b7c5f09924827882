#include "StorageTestSupport.h"

namespace lumivane::testing {
namespace {

class LinksAndPeopleTest : public IndexTest {
protected:
    Uuid fixedMeeting(const char* id, double start) {
        MeetingMetadata record = meeting(start);
        record.id = *Uuid::parse(id);
        database->upsertMeeting(record);
        return record.id;
    }
};

TEST_F(LinksAndPeopleTest, LinksAreStoredAsGivenAndNegativeMomentsMeanTheWholeMeeting) {
    const Uuid from = storedMeeting();
    const Uuid target = Uuid::random();
    database->replaceLinks({{target, 5}, {target, -5}, {target, 0}, {target, 5}, {from, std::nullopt}}, from);
    EXPECT_EQ(database->links(from), (std::vector<MeetingLinkRecord>{
                                         {target, 5}, {target, std::nullopt}, {target, 0}, {target, 5}, {from, std::nullopt}}));
    database->replaceLinks({{target, 1}}, from);
    EXPECT_EQ(database->links(from), (std::vector<MeetingLinkRecord>{{target, 1}}));
    database->replaceLinks({}, from);
    EXPECT_TRUE(database->links(from).empty());
}

TEST_F(LinksAndPeopleTest, AProtectedMeetingCanClearItsLinksButNotAddAny) {
    MeetingMetadata record = meeting(1);
    database->upsertMeeting(record);
    database->replaceLinks({{Uuid::random(), std::nullopt}}, record.id);
    record.requirements = {"sealed-folder/1"};
    database->upsertMeeting(record);
    EXPECT_EQ(storageErrorOf([&] { database->replaceLinks({{Uuid::random(), 1}}, record.id); }).text(),
              "This meeting's words are not indexed.");
    EXPECT_EQ(database->links(record.id).size(), 1u);
    database->replaceLinks({}, record.id);
    EXPECT_TRUE(database->links(record.id).empty());
}

TEST_F(LinksAndPeopleTest, MentionsListEachLinkingMeetingOnceByLatestEditOrStart) {
    const Uuid target = fixedMeeting("99999999-0000-4000-8000-000000000000", 10);
    const Uuid editedLate = fixedMeeting("11111111-0000-4000-8000-000000000000", 100);
    const Uuid startedLater = fixedMeeting("22222222-0000-4000-8000-000000000000", 500);
    const Uuid tieA = fixedMeeting("33333333-0000-4000-8000-000000000000", 300);
    const Uuid tieB = fixedMeeting("44444444-0000-4000-8000-000000000000", 300);
    database->setNotesEditedAt(Instant::fromSecondsSince1970(900), editedLate, false);
    for (const Uuid& from : {tieB, tieA, startedLater, editedLate}) {
        database->replaceLinks({{target, std::nullopt}, {target, 3}}, from);
    }
    database->replaceLinks({{target, std::nullopt}}, target); // a self-link is never a mention
    EXPECT_EQ(database->mentions(target), (std::vector<Uuid>{editedLate, startedLater, tieA, tieB}));

    database->deleteMeeting(startedLater);
    database->deleteMeeting(target);
    EXPECT_EQ(database->mentions(target), (std::vector<Uuid>{editedLate, tieA, tieB}));
    EXPECT_EQ(database->links(tieA).size(), 2u); // links to a deleted meeting stay
}

TEST_F(LinksAndPeopleTest, PeopleAreListedOncePerCanonicalNameInByteOrder) {
    const Uuid id = storedMeeting();
    const Uuid other = storedMeeting();
    const std::string composed = "Ren\xC3\xA9";    // René, precomposed
    const std::string decomposed = "Rene\xCC\x81"; // René, e + combining acute
    database->withConnection([&](storage::SQLiteConnection& connection) {
        storage::transaction(connection, [&] {
            MeetingDatabase::replacePeople({"bob", "Ann", composed, "Ann"}, "attendee", id, connection);
            MeetingDatabase::replacePeople({"Ann", decomposed}, "speaker", id, connection);
        });
    });
    EXPECT_EQ(count("meeting_people"), 5);
    const auto people = database->allPeople();
    EXPECT_EQ(people.size(), 1u);
    EXPECT_FALSE(people.count(other));
    const auto& names = people.at(id);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "Ann");
    EXPECT_TRUE(names[1] == composed || names[1] == decomposed);
    EXPECT_EQ(names[2], "bob");

    database->withConnection([&](storage::SQLiteConnection& connection) {
        storage::transaction(connection, [&] { MeetingDatabase::replacePeople({}, "speaker", id, connection); });
    });
    EXPECT_EQ(count("meeting_people WHERE source = 'speaker'"), 0);
    EXPECT_EQ(count("meeting_people WHERE source = 'attendee'"), 3);
}

TEST_F(LinksAndPeopleTest, WholeLibraryReadsKeepTheirOrderAndSkipMalformedRows) {
    const Uuid a = fixedMeeting("aaaaaaaa-0000-4000-8000-000000000000", 500);
    const Uuid b = fixedMeeting("bbbbbbbb-0000-4000-8000-000000000000", 100);
    database->replaceLinks({{b, 7}, {a, std::nullopt}}, a);
    side->execute("INSERT INTO links (from_id, to_id) VALUES ('" + b.lowercased() + "', 'not-a-uuid');"
                  "INSERT INTO links (from_id, to_id, seconds) VALUES ('" + b.lowercased() + "', '" + a.lowercased() + "', 2);"
                  "INSERT INTO todos VALUES ('" + a.lowercased() + "', 'own', 0, 1, 2, 'a-own', NULL);"
                  "INSERT INTO todos VALUES ('" + a.lowercased() + "', 'written', 3, 0, 0, 'a-written', 9);"
                  "INSERT INTO todos VALUES ('" + b.lowercased() + "', 'own', 0, 0, 0, 'b-own', NULL);"
                  "INSERT INTO todos_done VALUES ('" + b.lowercased() + "', 'own', 0, 0, 0, 'x', NULL, 1500);"
                  "INSERT INTO todos_done VALUES ('" + a.lowercased() + "', 'own', 0, 0, 0, 'y', NULL, NULL);"
                  "INSERT INTO decisions VALUES ('" + b.lowercased() + "', 1, 'b1', NULL);"
                  "INSERT INTO decisions VALUES ('" + b.lowercased() + "', 0, 'b0', 4);",
                  "seeding");
    EXPECT_EQ(database->allLinks(), (std::vector<DozuLinkRow>{{a, b, 7}, {a, a, std::nullopt}, {b, a, 2}}));
    std::vector<std::string> todos;
    for (const auto& row : database->allOpenTodos()) todos.push_back(row.text);
    EXPECT_EQ(todos, (std::vector<std::string>{"a-written", "a-own", "b-own"}));
    EXPECT_EQ(database->allOpenTodos()[0].seconds, 9);
    EXPECT_EQ(database->allOpenTodos()[1].blockIndex, 1);
    EXPECT_EQ(database->allTickedTodos(),
              (std::vector<DozuTickedRow>{{a, std::nullopt}, {b, Instant::fromSecondsSince1970(1.5)}}));
    EXPECT_EQ(database->allDecisions(),
              (std::vector<HubDecisionRow>{{b, 0, "b0", 4}, {b, 1, "b1", std::nullopt}}));
    EXPECT_EQ(database->allMeetingIDs(), (std::unordered_set<Uuid>{a, b}));
}

TEST_F(LinksAndPeopleTest, WholeLibraryReadsOfAnEmptyIndexAreEmpty) {
    EXPECT_TRUE(database->allLinks().empty());
    EXPECT_TRUE(database->allOpenTodos().empty());
    EXPECT_TRUE(database->allTickedTodos().empty());
    EXPECT_TRUE(database->allDecisions().empty());
    EXPECT_TRUE(database->allMeetingIDs().empty());
    EXPECT_TRUE(database->allPeople().empty());
}

} // namespace
} // namespace lumivane::testing
