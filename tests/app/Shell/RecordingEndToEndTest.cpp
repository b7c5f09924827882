// The whole application in this process on an X display of its own, with a private sound server: a
// recording started from the File menu and stopped from the tray leaves both channel files, and the
// application's own processing turns the meeting into a ready one with a transcript and a note, on this
// computer and without the network.

#include "app/LumivaneApp/LumivaneDesktopApp.h"
#include "app/LumivaneApp/MainWindow.h"
#include "app/LumivaneApp/QtMenus.h"
#include "app/main/DesktopWiring.h"
#include "app/support/QtMainExecutor.h"
#include "audio/AudioFileInspector.h"
#include "core/NetworkLog/NetworkRecorder.h"
#include "core/concurrency/SystemClock.h"
#include "platform/defaults/SystemUserDefaults.h"
#include "support/ChildProcess.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>

namespace lumivane::testing {
namespace {

using namespace std::chrono_literals;

// A virtual X server on a display number it picks itself; killed when the object goes.
class VirtualDisplay {
public:
    VirtualDisplay() {
        try {
            server_.emplace(ChildProcess::spawn(
                {"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x800x24"}));
        } catch (const std::exception& error) {
            failure_ = std::string("Xvfb could not be started (scripts/setup installs it): ") + error.what();
            return;
        }
        const auto number = server_->readLine(20s);
        if (!number || number->empty()) {
            failure_ = "Xvfb did not open a display (scripts/setup installs it). Its output: " +
                       server_->standardError();
            return;
        }
        name_ = ":" + *number;
    }
    ~VirtualDisplay() {
        if (server_) {
            server_->kill(SIGTERM);
            (void)server_->wait(10s);
        }
    }

    const std::string& name() const { return name_; }
    const std::string& failure() const { return failure_; }

private:
    std::optional<ChildProcess> server_;
    std::string name_;
    std::string failure_;
};

QAction* enabledAction(QMenu* menu, const char* id) {
    QAction* action = menu ? findAction(menu, QString::fromLatin1(id)) : nullptr;
    return action && action->isEnabled() ? action : nullptr;
}

TEST(RecordingEndToEndTest, AMenuRecordingIsCapturedQueuedAndProcessedOnThisComputer) {
    TestEnvironment environment;
    VirtualDisplay display;
    ASSERT_TRUE(display.failure().empty()) << display.failure();
    PulseServer sound;

    ::setenv("DISPLAY", display.name().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    int argc = 1;
    char name[] = "app_desktop_tests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");

    // Spoken words for the microphone, made before the recording so none of it is missed.
    const auto speech = environment.root() / "speech.wav";
    writeSpokenWave(speech,
                    "Good morning everyone. Today we plan the product launch for next Friday. "
                    "The budget review is finished and the team agrees on the schedule. "
                    "Maria will call the customers on Monday and send the notes to the whole team. "
                    "We will meet again on Thursday to check the launch plan and the open questions. "
                    "Thank you all for coming, and see you next week.",
                    48000, 1);

    SystemUserDefaults defaults;
    defaults.setInteger("onboarding.completedVersion", 3);
    std::mutex linesLock;
    std::vector<std::string> lines;
    DesktopWiring::Options options;
    options.defaults = &defaults;
    options.main = &QtMainExecutor::shared();
    options.clock = &SystemClock::shared();
    options.isTestProcess = true;
    options.log = [&](const std::string& line, const std::string& category) {
        std::lock_guard guard(linesLock);
        lines.push_back(category + ": " + line);
    };
    DesktopWiring wired(options);
    auto services = wired.services();
    services.showsTrayIcon = false;
    auto desktop = std::make_unique<LumivaneDesktopApp>(std::move(services));
    desktop->buildScenes();
    desktop->handleArguments({});
    auto model = wired.model();
    ASSERT_TRUE(model);
    // What the application logged, for a failure's message.
    const auto logged = [&] {
        std::lock_guard guard(linesLock);
        std::string text;
        for (const auto& line : lines)
            text += line + "\n";
        for (const auto& [meetingID, failure] : model->processingFailures())
            text += "processing failed: " + failure + "\n";
        return text;
    };
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return desktop->mainWindow() && desktop->mainWindow()->isVisible(); }, 20000));
    ASSERT_TRUE(model->transcriptionPreferences->isConfigured) << "PocketSphinx's English models are missing";

    // File ▸ New Transcription.
    QAction* start = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (start = enabledAction(desktop->menuBar()->menu("file"), "newTranscription")); },
        20000));
    start->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->phase() == RecordingPhase::recording(); }, 30000))
        << model->phase().message();
    const Uuid id = *model->activeMeetingID();
    const auto folder = model->activeArtifacts->directory();
    auto player = sound.startPlaying(speech, PulseServer::microphoneSink);

    // A recording longer than the shortest one kept without asking (30 seconds), its speech heard in full.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::error_code error;
            return std::filesystem::file_size(folder / ".mic.chunks" / "000006.wav", error) > 44 + 16000 && !error;
        },
        90000));
    (void)player.wait(20s);

    // The tray's Stop and Save.
    QAction* stop = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (stop = enabledAction(desktop->tray()->menu(), "stopAndSave")); }, 20000));
    stop->trigger();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return model->phase() == RecordingPhase::idle() && !model->recordingTasksInFlight(); }, 60000))
        << model->phase().message();

    const auto microphone = AudioFileInspector::inspect(folder / "mic.wav");
    const auto system = AudioFileInspector::inspect(folder / "system.wav");
    EXPECT_GT(microphone.duration, 30.0);
    EXPECT_NEAR(microphone.duration, system.duration, 0.05);
    const ArtifactStore store = *model->store;
    const auto artifacts = store.artifacts(folder);

    // The stopped meeting goes to this computer's processing: PocketSphinx transcribes it and, with no
    // language model here, the extractive note is written.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !model->processingQueue.contains(id) && model->processingMeetingID() != id &&
                   store.loadMetadata(artifacts).status != MeetingStatus::captured &&
                   store.loadMetadata(artifacts).status != MeetingStatus::processing;
        },
        240000))
        << logged();
    const auto processed = store.loadMetadata(artifacts);
    ASSERT_EQ(processed.status, MeetingStatus::ready) << logged();
    EXPECT_FALSE(processed.awaitingKeep) << logged();
    EXPECT_FALSE(store.loadTranscript(artifacts).segments.empty());
    EXPECT_FALSE(store.loadText(artifacts.smartSummary()).empty());
    EXPECT_TRUE(NetworkRecorder::shared()->allEntries().empty());

    desktop.reset();
}

} // namespace
} // namespace lumivane::testing
