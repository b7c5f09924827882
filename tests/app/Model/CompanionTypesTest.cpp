#include "app/Model/AppNotice.h"
#include "app/Model/LibraryScope.h"
#include "app/Model/MeetingStartRoute.h"
#include "app/Model/OpenActionItem.h"
#include "app/Model/RecordingPhase.h"
#include "app/Model/RecordingStartRequest.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(LibraryScopeTest, FoldersAreEqualOnlyWithEqualIdentifiersAndHashAlike) {
    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
    EXPECT_EQ(LibraryScope::folder(a), LibraryScope::folder(a));
    EXPECT_NE(LibraryScope::folder(a), LibraryScope::folder(b));
    EXPECT_NE(LibraryScope::all(), LibraryScope::unfiled());
    EXPECT_EQ(std::hash<LibraryScope>{}(LibraryScope::folder(a)),
              std::hash<LibraryScope>{}(LibraryScope::folder(a)));
}

TEST(MeetingStartRouteTest, OnlyTheExactRawTextsMakeARoute) {
    EXPECT_EQ(meetingStartRouteFromRaw("detailed"), MeetingStartRoute::detailed);
    EXPECT_EQ(rawValue(MeetingStartRoute::detailed), "detailed");
    EXPECT_EQ(meetingStartRouteFromRaw("quick"), MeetingStartRoute::quick);
    EXPECT_FALSE(meetingStartRouteFromRaw("Quick"));
    EXPECT_FALSE(meetingStartRouteFromRaw(""));
}

TEST(RecordingPhaseTest, EqualityTakesTheMessageAndHoldingFollowsTheCase) {
    EXPECT_NE(RecordingPhase::failed("x"), RecordingPhase::stopFailed("x"));
    EXPECT_NE(RecordingPhase::failed("x"), RecordingPhase::failed("y"));
    EXPECT_EQ(RecordingPhase::failed("x"), RecordingPhase::failed("x"));

    const std::vector<std::pair<RecordingPhase, bool>> cases = {
        {RecordingPhase::idle(), false},       {RecordingPhase::preparing(), true},
        {RecordingPhase::recording(), true},   {RecordingPhase::paused(), true},
        {RecordingPhase::stopping(), true},    {RecordingPhase::stopFailed("disk"), true},
        {RecordingPhase::failed("mic"), false}};
    for (const auto& [phase, holds] : cases)
        EXPECT_EQ(phase.holdsRecording(), holds) << static_cast<int>(phase.kind());
}

TEST(RecordingStartTest, RequestsPendingRecordingsAndInstantStartsCompareByAllFields) {
    RecordingStartRequest plain;
    RecordingStartRequest withCalendarTemplate = plain;
    withCalendarTemplate.calendarTemplateID = "standup";
    EXPECT_NE(plain, withCalendarTemplate);

    const Uuid meeting = Uuid::random();
    EXPECT_NE(PendingRecording::nextPart(meeting), PendingRecording::newMeeting(plain));
    EXPECT_EQ(PendingRecording::nextPart(meeting), PendingRecording::nextPart(meeting));
    EXPECT_NE(PendingRecording::nextPart(meeting), PendingRecording::nextPart(Uuid::random()));
    EXPECT_EQ(InstantStart{}, InstantStart::plain());
}

TEST(OpenActionItemTest, AnOccurrenceChangeKeepsTheIdentityButNotEquality) {
    OpenActionItem item{"A.written.1",
                        Uuid::random(),
                        "Standup",
                        Instant::fromSecondsSince1970(10),
                        "Ship",
                        1,
                        0,
                        HubItemSource::written,
                        1};
    OpenActionItem moved = item;
    moved.occurrence = 2;
    EXPECT_NE(item, moved);
    EXPECT_EQ(item.id, moved.id);
}

// The guess only serves posters that cannot know a kind, and reads the English key, never a translation.
TEST(AppNoticeKindTest, GuessFromTheEnglishTitle) {
    const std::vector<std::pair<std::string, AppNotice::Kind>> cases = {
        {"Lumivane could not open folders", AppNotice::Kind::problem},
        {"Upload did not finish", AppNotice::Kind::problem},
        {"Note not saved", AppNotice::Kind::problem},
        {"Library needs attention", AppNotice::Kind::problem},
        {"Export FAILED", AppNotice::Kind::problem},
        {"Calendar unavailable", AppNotice::Kind::problem},
        {"No multilingual Whisper model", AppNotice::Kind::problem},
        {"Cannot reach the relay", AppNotice::Kind::problem},
        {"Backup delayed", AppNotice::Kind::problem},
        {"Network error", AppNotice::Kind::problem},
        {"Moved to Recently deleted.", AppNotice::Kind::info},
        {"Saved piano notes", AppNotice::Kind::info},
        {"Meeting library opened without its search index", AppNotice::Kind::info},
    };
    for (const auto& [title, kind] : cases)
        EXPECT_EQ(AppNotice::kindGuessedFromEnglishTitle(title), kind) << title;
}

TEST(AppNoticeKindTest, AGuessedNoticeShowsTheTranslationButKeepsTheEnglishKind) {
    const auto notice = AppNotice::guessingKind(
        "Export failed", "", [](std::string_view) { return std::string("Export terminée"); });
    EXPECT_EQ(notice.title, "Export terminée");
    EXPECT_EQ(notice.kind, AppNotice::Kind::problem);
}

TEST(AppNoticeKindTest, AStatedKindIsKeptWhateverTheTitleSays) {
    EXPECT_EQ(AppNotice::make("Transcribing stopped", "", AppNotice::Kind::problem).kind,
              AppNotice::Kind::problem);
    EXPECT_EQ(AppNotice::make("Recording stopped safely", "", AppNotice::Kind::problem).kind,
              AppNotice::Kind::problem);
    EXPECT_EQ(AppNotice::make("Could not matter", "", AppNotice::Kind::info).kind, AppNotice::Kind::info);
    EXPECT_NE(AppNotice::make("a", "b", AppNotice::Kind::info).id,
              AppNotice::make("a", "b", AppNotice::Kind::info).id);
}

} // namespace
} // namespace lumivane
