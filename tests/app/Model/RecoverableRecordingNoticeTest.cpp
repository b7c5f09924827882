#include "app/Model/RecoverableRecordingNotice.h"

#include "ModelFixture.h"
#include "audio/WaveFileSink.h"

#include <map>

namespace lumivane::testing {
namespace {

struct TriedRecovery : CrashRecoveryController {
    std::map<Uuid, CrashRecoveryEntry> entries;
    std::optional<CrashRecoveryEntry> entry(const Uuid& id) const override {
        const auto found = entries.find(id);
        if (found == entries.end())
            return std::nullopt;
        return found->second;
    }
};

class RecoverableRecordingTest : public ModelTest {
protected:
    std::shared_ptr<TriedRecovery> recovery = std::make_shared<TriedRecovery>();

    static void leaveChunk(const std::filesystem::path& channelFile) {
        writeCaptureFile(WaveFileSink::chunkDirectory(channelFile) / WaveFileSink::chunkFileName(1), 1);
    }

    MeetingListItem cutOff(const std::string& title, double minutes, std::int64_t attempts,
                           bool callAudioOnly = false) {
        const auto item = saveMeeting(title, clock.now() + minutes * 60, MeetingStatus::recording);
        leaveChunk(callAudioOnly ? item.artifacts.systemAudio() : item.artifacts.microphoneAudio());
        recovery->entries[item.id()] = CrashRecoveryEntry{item.id(), attempts, std::nullopt};
        return item;
    }

    std::shared_ptr<LumivaneAppModel> launch() {
        writeFile(environment.libraryRoot() / "folders.json", R"({"version":1,"folders":[]})");
        auto s = services();
        s.crashRecovery = recovery;
        s.openDatabase = [] {
            return std::unique_ptr<MeetingDatabase>();
        };
        auto model = makeModel({}, std::move(s));
        // Launch also starts the automatic rebuild of recordings with tries left: let it end.
        EXPECT_TRUE(main.runUntil([&] { return !model->recordingTasksInFlight(); }, std::chrono::seconds(20)));
        return model;
    }
};

TEST_F(RecoverableRecordingTest, EligibleMeetingsAreCutOffRecordingsWithAudioNewestFirst) {
    const auto paused = saveMeeting("Paused", clock.now(), MeetingStatus::paused);
    leaveChunk(paused.artifacts.systemAudio());
    const auto captured = saveMeeting("Captured", clock.now() + 60, MeetingStatus::captured);
    leaveChunk(captured.artifacts.microphoneAudio());
    const auto list = LumivaneAppModel::loadMeetings(library(), std::nullopt);
    const auto eligible =
        RecoverableRecordingNotice::eligible(list, RecoverableRecordingNotice::hasRecoverableAudio);
    ASSERT_EQ(eligible.size(), 1u);
    EXPECT_EQ(eligible[0].id(), paused.id());
}

TEST_F(RecoverableRecordingTest, TheNoticeComesOncePerNewMeetingAcrossLaunches) {
    cutOff("A", 1, 3);
    cutOff("B", 2, 5);
    const auto newest = cutOff("C", 3, 3, true);
    cutOff("Too few tries", 4, 2);

    auto first = launch();
    ASSERT_TRUE(first->notice());
    EXPECT_EQ(first->notice()->title, "Recoverable recording found");
    EXPECT_EQ(first->notice()->message, "3 meetings have a recoverable recording.");
    EXPECT_EQ(first->notice()->kind, AppNotice::Kind::info);
    EXPECT_TRUE(first->notice()->needsAction);
    ASSERT_TRUE(first->notice()->action);
    EXPECT_EQ(first->notice()->action->label, "Recover");
    const auto shown = defaults.value(RecoverableRecordingNotice::shownKey);
    ASSERT_TRUE(shown && shown->is_array());
    EXPECT_EQ(shown->size(), 3u);
    EXPECT_TRUE(std::is_sorted(shown->begin(), shown->end()));

    std::optional<Uuid> opened;
    first->openNote = [&](const Uuid& id, const ContentPage&) {
        opened = id;
    };
    first->notice()->action->perform();
    EXPECT_EQ(opened, newest.id());
    first.reset();

    EXPECT_FALSE(launch()->notice());

    cutOff("D", 5, 4);
    auto third = launch();
    ASSERT_TRUE(third->notice());
    EXPECT_EQ(third->notice()->message, "4 meetings have a recoverable recording.");
}

TEST_F(RecoverableRecordingTest, OneMeetingIsRecoveredStraightAwayAndAnOddStoredValueIsReplaced) {
    defaults.setValue(RecoverableRecordingNotice::shownKey, "not a list");
    const auto only = cutOff("Only", 1, 3);
    auto model = launch();
    ASSERT_TRUE(model->notice());
    EXPECT_EQ(model->notice()->message, "1 meetings have a recoverable recording.");
    std::optional<Uuid> recovered;
    model->recoverMeeting = [&](const Uuid& id) {
        recovered = id;
    };
    model->notice()->action->perform();
    EXPECT_EQ(recovered, only.id());
    EXPECT_EQ(*defaults.value(RecoverableRecordingNotice::shownKey),
              nlohmann::json({only.id().uuidString()}));
}

} // namespace
} // namespace lumivane::testing
