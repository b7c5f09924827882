#include "RecordingFixture.h"

#include "platform/soundsettings/RecordingSoundSettingsOpener.h"

namespace lumivane::testing {
namespace {

// A capture that offers the no-audio signals and lets the test send them.
class SignallingCapture final : public MeetingCaptureSessionControlling {
public:
    Instant start(const std::filesystem::path&, const std::filesystem::path&, MeetingCaptureMode) override {
        active = true;
        return Instant::fromSecondsSince1970(1'767'225'700);
    }
    bool hasActiveSession() const override { return active; }
    bool offersNoAudioSignals() const override { return true; }
    void clearNoAudioSignals() override {
        ++cleared;
        levels = {};
        blocked = {};
    }
    void installNoAudioSignals(std::function<void(AudioChannel, double, double)> levelReadings,
                               std::function<void()> callAudioBlocked) override {
        levels = std::move(levelReadings);
        blocked = std::move(callAudioBlocked);
    }
    bool active = false;
    int cleared = 0;
    std::function<void(AudioChannel, double, double)> levels;
    std::function<void()> blocked;
};

struct Switches : FeatureSwitches {
    bool noAudioWarning = true;
    bool isOn(const std::string& name) const override { return name != "noAudioWarning" || noAudioWarning; }
};

struct Warning : NoAudioWarningState {
    int ended = 0;
    std::vector<std::vector<NoAudioOutput>> applied;
    void end() override { ++ended; }
    void apply(const std::vector<NoAudioOutput>& outputs) override { applied.push_back(outputs); }
};

TEST_F(RecordingTest, OpeningSettingsFromTheNoAudioWarning) {
    struct Row {
        std::string name;
        NoAudioCause cause;
        bool installed;
        int opened;
        std::optional<CapturePermissionSetupRoute> route;
        std::optional<std::string> notice;
    };
    const std::vector<Row> rows = {
        {"silent microphone", NoAudioCause::microphoneSilent, true, 1, std::nullopt, std::nullopt},
        {"faint microphone", NoAudioCause::microphoneFaint, true, 1, std::nullopt, std::nullopt},
        {"no sound settings", NoAudioCause::microphoneSilent, false, 1, std::nullopt,
         "Sound settings could not be opened"},
        {"blocked call audio", NoAudioCause::callAudioBlocked, true, 0, CapturePermissionSetupRoute::callAudio,
         std::nullopt},
    };
    for (const auto& row : rows) {
        auto model = makeRecordingModel();
        auto opener = std::make_shared<RecordingSoundSettingsOpener>(row.installed);
        model->soundSettings = opener;
        model->notice.set(std::nullopt);

        model->openNoAudioSettings(row.cause);

        EXPECT_EQ(opener->opened, row.opened) << row.name;
        EXPECT_EQ(model->permissionSetupRoute, row.route) << row.name;
        EXPECT_EQ(model->notice() ? std::optional(model->notice()->title) : std::nullopt, row.notice) << row.name;
        if (model->notice()) {
            EXPECT_EQ(model->notice()->kind, AppNotice::Kind::problem);
        }
    }
}

TEST_F(RecordingTest, AStartedRecordingArmsTheNoAudioWarningUnlessItIsSwitchedOff) {
    for (const bool switchedOn : {true, false}) {
        auto signalling = std::make_shared<SignallingCapture>();
        auto switches = std::make_shared<Switches>();
        switches->noAudioWarning = switchedOn;
        auto warning = std::make_shared<Warning>();
        auto model = makeRecordingModel([&](AppModelServices& s) {
            s.captureController = signalling;
            s.featureSwitches = switches;
            s.noAudio = warning;
        });

        await(model->beginRecording(request(MeetingCaptureMode::conversation)));
        ASSERT_EQ(model->phase().kind(), RecordingPhase::Case::recording) << switchedOn;

        EXPECT_GE(warning->ended, 1) << switchedOn;
        EXPECT_EQ(warning->monitor != nullptr, switchedOn);
        EXPECT_EQ(static_cast<bool>(signalling->levels), switchedOn);
        EXPECT_EQ(static_cast<bool>(signalling->blocked), switchedOn);
        if (!switchedOn)
            continue;
        // Readings reach the monitor from the capture's thread; blocked call audio reaches the warning
        // on the main thread.
        signalling->levels(AudioChannel::microphone, -80, 0.5);
        signalling->levels(AudioChannel::system, -80, 0.5);
        const auto appliedBefore = warning->applied.size();
        signalling->blocked();
        EXPECT_EQ(warning->applied.size(), appliedBefore) << "not before the main thread runs";
        ASSERT_TRUE(main.runUntil([&] { return warning->applied.size() > appliedBefore; }, std::chrono::seconds(20)));
    }
}

} // namespace
} // namespace lumivane::testing
