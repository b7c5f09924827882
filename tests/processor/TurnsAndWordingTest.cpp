#include "processor/NoteModelTurns.h"
#include "processor/NoteWritingModeCopy.h"

#include "platform/defaults/InMemoryUserDefaults.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(NoteModelTurns, RecordingPausesAllAndTheClaimPausesTheOthers) {
    NoteModelTurns turns;
    const auto newest = Uuid::random();
    const auto older = Uuid::random();
    EXPECT_FALSE(turns.shouldPause(older));
    turns.update(false, newest);
    EXPECT_FALSE(turns.shouldPause(newest));
    EXPECT_TRUE(turns.shouldPause(older));
    turns.update(true, newest);
    EXPECT_TRUE(turns.shouldPause(newest));
    turns.update(false, std::nullopt);
    EXPECT_FALSE(turns.shouldPause(newest));
}

TEST(RoughRetryRecord, IsKeptUnderTheMeetingsKeyAndADamagedOneCountsAsNone) {
    InMemoryUserDefaults defaults;
    const auto meeting = Uuid::random();
    const RoughRetryRecord record{2, Instant::fromSecondsSince1970(1765000000)};
    record.save(defaults, meeting);
    EXPECT_TRUE(defaults.value("note.roughRetry." + meeting.uuidString()).has_value());
    EXPECT_EQ(RoughRetryRecord::load(defaults, meeting), record);
    defaults.setValue(RoughRetryRecord::key(meeting), "garbage");
    EXPECT_EQ(RoughRetryRecord::load(defaults, meeting), std::nullopt);
}

TEST(RoughRetryConditions, WithoutALocalModelTheWriterIsUnavailable) {
    const RoughRetryConditions conditions([] { return true; });
    EXPECT_FALSE(conditions.writerIsAvailable());
}

TEST(NoteWritingModeCopy, SettingsDetails) {
    EXPECT_EQ(NoteWritingModeCopy::settingsDetail(NoteWritingMode::onDevice, true), "Available. No key needed");
    EXPECT_EQ(NoteWritingModeCopy::settingsDetail(NoteWritingMode::onDevice, false), "Requires the on-device model");
    EXPECT_EQ(NoteWritingModeCopy::settingsDetail(NoteWritingMode::apiKey, true), std::nullopt);
    EXPECT_EQ(NoteWritingModeCopy::settingsDetail(NoteWritingMode::neither, false),
              "Notes are local highlights from the transcript, with no writing step");
    EXPECT_EQ(NoteWritingModeCopy::withoutFinalStop("Done.."), "Done.");
    EXPECT_EQ(NoteWritingModeCopy::withoutFinalStop("Done"), "Done");
}

} // namespace
} // namespace lumivane
