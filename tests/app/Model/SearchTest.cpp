#include "ModelFixture.h"

#include <thread>

namespace lumivane::testing {
namespace {

class SearchTest : public ModelTest {
protected:
    std::shared_ptr<LumivaneAppModel> model;
    MeetingListItem meeting;

    void SetUp() override {
        meeting = saveMeeting("Quarterly", clock.now());
        writeFile(environment.libraryRoot() / "folders.json", R"({"version":1,"folders":[]})");
        model = makeModel();
        ASSERT_TRUE(model->database);
        model->database->upsertMeeting(meeting.metadata);
        model->database->replaceTranscript(TranscriptDocument(
            meeting.id(), {TranscriptSegment::make(0, 2000, AudioChannel::microphone, std::nullopt,
                                                   "the budget review is due")}));
    }

    // Waits until the newest search sits in its pause (no main-thread work marks that moment).
    bool searchIsPausing() {
        for (int tries = 0; tries < 1000 && clock.sleepers() == 0; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return clock.sleepers() > 0;
    }

    // Lets the newest search through its pause and publishes what it found.
    bool finishSearch() {
        if (!searchIsPausing())
            return false;
        clock.advance(LumivaneAppModel::searchPause);
        return main.runUntil([&] { return !model->isSearching(); }, std::chrono::seconds(10));
    }
};

TEST_F(SearchTest, OnlyTheLastOfQuickQueriesPublishes) {
    model->updateSearchQuery("b");
    model->updateSearchQuery("bu");
    model->updateSearchQuery("budget");
    EXPECT_TRUE(model->isSearching());
    ASSERT_TRUE(finishSearch());
    ASSERT_FALSE(model->searchResults().empty());
    EXPECT_EQ(model->searchResults()[0].meetingID, meeting.id());

    // Results that come back for a query no longer current are dropped.
    model->updateSearchQuery("review");
    ASSERT_TRUE(searchIsPausing());
    model->searchQuery.set("something else");
    clock.advance(LumivaneAppModel::searchPause);
    main.runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(model->isSearching());
}

TEST_F(SearchTest, BlankQueriesClearAtOnceAndThePaletteRestoresTheLibraryQuery) {
    model->updateSearchQuery("budget");
    ASSERT_TRUE(finishSearch());
    ASSERT_FALSE(model->searchResults().empty());

    model->updateSearchQuery(" \n ");
    EXPECT_TRUE(model->searchResults().empty());
    EXPECT_FALSE(model->isSearching());
    EXPECT_EQ(model->searchQuery(), " \n ");

    model->updateSearchQuery("budget");
    ASSERT_TRUE(finishSearch());
    model->isCommandPaletteVisible.set(true);
    model->updateSearchQuery("nothing matches");
    ASSERT_TRUE(finishSearch());
    EXPECT_TRUE(model->searchResults().empty());
    model->isCommandPaletteVisible.set(false);
    EXPECT_EQ(model->searchQuery(), "budget");
    ASSERT_TRUE(finishSearch());
    EXPECT_FALSE(model->searchResults().empty());
}

} // namespace
} // namespace lumivane::testing
