#include "RecordingFixture.h"

#include "audio/AudioFileInspector.h"
#include "audio/WaveFileSink.h"
#include "core/json/ISO8601Date.h"

#include <nlohmann/json.hpp>

namespace lumivane::testing {
namespace {

struct DiagnosticsLines : DiagnosticsLog {
    std::vector<std::string> lines;
    void append(const std::string& line, const std::string& category) override {
        lines.push_back(category + ": " + line);
    }
};

class CrashRecoveryTest : public RecordingTest {
protected:
    std::shared_ptr<CrashRecoveryController> recovery =
        std::make_shared<CrashRecoveryController>([this] { return clock.now(); });
    std::shared_ptr<DiagnosticsLines> diagnostics = std::make_shared<DiagnosticsLines>();

    std::filesystem::path entriesFile() const { return environment.libraryRoot() / "crash-recovery.json"; }

    // A meeting the app was recording when it closed: its record still says so, its audio exists only
    // as the chunks the recorder wrote.
    MeetingListItem cutOff(const std::string& title, MeetingStatus status, MeetingCaptureMode mode,
                           double chunkSeconds, double minutesAgo) {
        MeetingMetadata metadata(Uuid::random(), title, clock.now() - minutesAgo * 60, std::nullopt, status,
                                 "general", mode);
        const auto artifacts = library().createMeeting(metadata);
        const auto chunk = WaveFileSink::chunkDirectory(artifacts.microphoneAudio()) / WaveFileSink::chunkFileName(0);
        if (chunkSeconds > 0)
            writeCaptureFile(chunk, chunkSeconds);
        else
            writeFile(chunk, "this is no wave file");
        return MeetingListItem{metadata, artifacts};
    }

    std::shared_ptr<LumivaneAppModel> launch() {
        writeFile(environment.libraryRoot() / "folders.json", R"({"version":1,"folders":[]})");
        auto s = services();
        s.captureController = capture;
        s.crashRecovery = recovery;
        s.diagnostics = diagnostics;
        auto model = makeModel({}, std::move(s));
        model->recordingCompanions = companions;
        // Without a meeting processor, a meeting handed to processing waits in the queue.
        model->transcriptionPreferences->isConfigured = true;
        return model;
    }

    void waitForRebuild(LumivaneAppModel& model) {
        ASSERT_TRUE(main.runUntil([&] { return !model.recordingTasksInFlight(); }, std::chrono::seconds(20)));
    }

    std::vector<std::string> linesStartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& line : diagnostics->lines) {
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        }
        return found;
    }
};

TEST_F(CrashRecoveryTest, ARecordingCutOffByACrashIsRebuiltFromItsChunksAtLaunch) {
    const auto item = cutOff("Standup", MeetingStatus::recording, MeetingCaptureMode::inPerson, 3, 20);
    auto model = launch();
    waitForRebuild(*model);

    const auto saved = library().loadMetadata(item.artifacts);
    EXPECT_EQ(saved.status, MeetingStatus::captured) << ::testing::PrintToString(diagnostics->lines);
    // No end was recorded: the rebuilt audio's length gives it.
    EXPECT_EQ(saved.endedAt, item.metadata.startedAt + 3);
    EXPECT_EQ(AudioFileInspector::inspect(item.artifacts.microphoneAudio()).frameCount, 48000);
    // Recorded in the room: the call-audio channel is silence of the same length.
    EXPECT_EQ(AudioFileInspector::inspect(item.artifacts.systemAudio()).frameCount, 48000);
    EXPECT_TRUE(std::filesystem::exists(WaveFileSink::chunkDirectory(item.artifacts.microphoneAudio())));

    ASSERT_EQ(model->processingQueue.entries.size(), 1u);
    EXPECT_EQ(model->processingQueue.entries[0].id, item.id());
    EXPECT_TRUE(model->processingQueue.entries[0].automatic);
    EXPECT_EQ(linesStartingWith("transcription: enqueued"),
              std::vector<std::string>{"transcription: enqueued id=" + item.id().uuidString() + " reason=crash-recovery"});
    EXPECT_EQ(linesStartingWith("recording-safety"),
              (std::vector<std::string>{"recording-safety: crash recovery: started, attempt=1",
                                        "recording-safety: crash recovery: audio rebuilt, seconds=3 segments=0 "
                                        "segmentsFailed=0"}));

    ASSERT_TRUE(model->notice());
    EXPECT_EQ(model->notice()->title, "Recording saved");
    // It started twenty minutes before midnight.
    EXPECT_EQ(model->notice()->message, "Your recording from yesterday at 23:40 was saved after Lumivane closed.");
    EXPECT_EQ(model->notice()->meetingID, item.id());
    EXPECT_EQ(model->notice()->noticeKey, "recovered:" + item.id().uuidString());
    EXPECT_TRUE(model->notice()->needsAction);

    // The entries file remembers the rebuild; opening the meeting from the notice ends its home line.
    const auto stored = nlohmann::json::parse(readFile(entriesFile()));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["id"], item.id().uuidString());
    EXPECT_EQ(stored[0]["attempts"], 1);
    EXPECT_EQ(stored[0]["assembledAt"], ISO8601Date::format(clock.now()));
    EXPECT_EQ(CrashRecoveryController::homeLines(recovery->entries()).size(), 1u);
    std::optional<std::pair<Uuid, ContentPage>> opened;
    model->openNote = [&](const Uuid& id, const ContentPage& from) { opened.emplace(id, from); };
    ASSERT_TRUE(model->notice()->action);
    model->notice()->action->perform();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->first, item.id());
    EXPECT_EQ(opened->second, ContentPage::home());
    EXPECT_TRUE(CrashRecoveryController::homeLines(recovery->entries()).empty());
    EXPECT_TRUE(nlohmann::json::parse(readFile(entriesFile()))[0].contains("openedAt"));
}

TEST_F(CrashRecoveryTest, EachLaunchTriesAnInterruptedRecordingAtMostThreeTimesInAll) {
    struct Row {
        std::string title;
        MeetingStatus status;
        std::optional<std::int64_t> attemptsBefore; // none: no entry yet
        bool assembledBefore;
        double chunkSeconds; // 0: a damaged chunk
        std::int64_t attemptsAfter;
        MeetingStatus statusAfter;
    };
    const std::vector<Row> rows = {
        {"first crash", MeetingStatus::recording, std::nullopt, false, 2, 1, MeetingStatus::captured},
        {"paused, third try", MeetingStatus::paused, 2, false, 2, 3, MeetingStatus::captured},
        {"given up", MeetingStatus::recording, 3, false, 2, 3, MeetingStatus::recording},
        {"already rebuilt", MeetingStatus::recording, 1, true, 2, 1, MeetingStatus::recording},
        {"damaged chunk", MeetingStatus::recording, std::nullopt, false, 0, 1, MeetingStatus::recording},
        {"never cut off", MeetingStatus::captured, std::nullopt, false, 2, 0, MeetingStatus::captured},
    };
    std::vector<MeetingListItem> items;
    nlohmann::json before = nlohmann::json::array();
    double minutes = 100;
    for (const auto& row : rows) {
        items.push_back(cutOff(row.title, row.status, MeetingCaptureMode::conversation, row.chunkSeconds, minutes--));
        if (!row.attemptsBefore)
            continue;
        nlohmann::json entry = {{"id", items.back().id().uuidString()},
                                {"startedAt", ISO8601Date::format(items.back().metadata.startedAt)},
                                {"detectedAt", "2025-12-01T10:00:00Z"},
                                {"attempts", *row.attemptsBefore}};
        if (row.assembledBefore)
            entry["assembledAt"] = "2025-12-01T10:05:00Z";
        before.push_back(entry);
    }
    writeFile(entriesFile(), before.dump());

    auto model = launch();
    waitForRebuild(*model);

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const auto entry = recovery->entry(items[i].id());
        EXPECT_EQ(entry ? entry->attempts : 0, row.attemptsAfter) << row.title;
        EXPECT_EQ(library().loadMetadata(items[i].artifacts).status, row.statusAfter) << row.title;
    }
    EXPECT_EQ(queuedForProcessing(*model), (std::vector<Uuid>{items[0].id(), items[1].id()}));
    EXPECT_EQ(model->notice()->message, "2 recordings were saved after Lumivane closed.");
    EXPECT_EQ(model->notice()->meetingID, items[1].id());
    const auto failed = linesStartingWith("recording-safety: crash recovery: failed, attempt=1 error=");
    EXPECT_EQ(failed.size(), 1u);
}

TEST_F(CrashRecoveryTest, TheEntriesFileIsReadWholeOrNotAtAll) {
    const std::string id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    const std::string valid = R"({"id":")" + id + R"(","startedAt":"2025-03-04T09:15:00Z","detectedAt":"2025-03-04T10:00:00Z","attempts":2)";
    struct Row {
        std::string name;
        std::string contents;
        std::size_t entries;
    };
    for (const Row& row : std::vector<Row>{
             {"valid", "[" + valid + "}]", 1},
             {"null optional date", "[" + valid + R"(,"assembledAt":null}])", 1},
             {"unknown member", "[" + valid + R"(,"colour":"blue"}])", 1},
             {"missing attempts", R"([{"id":")" + id + R"(","startedAt":"2025-03-04T09:15:00Z","detectedAt":"2025-03-04T10:00:00Z"}])", 0},
             {"fractional date", "[" + valid + R"(,"openedAt":"2025-03-04T09:15:00.5Z"}])", 0},
             {"one bad entry spoils all", "[" + valid + R"(}, {"id":"nope"}])", 0},
             {"not an array", "{" + valid.substr(1) + "}", 0},
             {"not JSON", "crash", 0},
         }) {
        writeFile(entriesFile(), row.contents);
        CrashRecoveryController controller([this] { return clock.now(); });
        controller.attach(entriesFile());
        EXPECT_EQ(controller.entries().size(), row.entries) << row.name;
    }

    // What is written back holds the declared members only, dates in whole seconds.
    writeFile(entriesFile(), "[" + valid + R"(,"colour":"blue"}])");
    CrashRecoveryController controller([] { return Instant::fromSecondsSince1970(1'767'225'600.75); });
    controller.attach(entriesFile());
    MeetingListItem item{MeetingMetadata(*Uuid::parse(id), "Kept", Instant::fromSecondsSince1970(1'741'079'700),
                                         std::nullopt, MeetingStatus::recording, "general",
                                         MeetingCaptureMode::conversation),
                         MeetingArtifacts(meetingsDirectory() / "kept")};
    EXPECT_EQ(controller.begin({item}).size(), 1u);
    const auto written = nlohmann::json::parse(readFile(entriesFile()));
    EXPECT_EQ(written[0].size(), 4u);
    EXPECT_EQ(written[0]["attempts"], 3);

    // Pruning that keeps everything writes nothing.
    std::filesystem::remove(entriesFile());
    controller.prune({*Uuid::parse(id)});
    EXPECT_FALSE(std::filesystem::exists(entriesFile()));
    controller.prune({});
    EXPECT_EQ(readFile(entriesFile()), "[]");
}

} // namespace
} // namespace lumivane::testing
