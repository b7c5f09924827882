#include "app/LumivaneApp/LumivaneDesktopApp.h"
#include "app/LumivaneApp/MainWindow.h"
#include "app/LumivaneApp/SettingsWindow.h"
#include "app/LumivaneMenu/GetAppSheet.h"
#include "app/support/QtApp.h"
#include "app/support/QtMainExecutor.h"
#include "core/concurrency/FakeClock.h"
#include "platform/defaults/InMemoryUserDefaults.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace lumivane {
namespace {

using testing::TestEnvironment;

bool waitFor(const std::function<bool()>& done, int milliseconds = 10'000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Lets queued rebuilds and sheet updates run.
void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

struct RecordingMarker : BusyMarker {
    explicit RecordingMarker(std::vector<bool>* verdicts) : verdicts(verdicts) {}
    void setBusy(bool busy) override { verdicts->push_back(busy); }
    std::vector<bool>* verdicts;
};

class DesktopAppTest : public ::testing::Test {
protected:
    QApplication& application = testing::qtApplication();
    TestEnvironment environment;
    InMemoryUserDefaults defaults;
    FakeClock clock;
    std::vector<std::string> calls;
    std::vector<bool> busyVerdicts;
    std::vector<std::pair<std::string, std::string>> logLines;
    std::vector<std::string> widgetReloads;
    bool dozuStyleChangesWidgets = true;
    std::vector<QString> performedLinks;
    std::unique_ptr<LumivaneDesktopApp> app;

    DesktopAppServices services() {
        DesktopAppServices s;
        s.defaults = &defaults;
        s.main = &QtMainExecutor::shared();
        s.clock = &clock;
        s.makeModel = [this] {
            AppModelServices model;
            model.main = &QtMainExecutor::shared();
            model.defaults = &defaults;
            model.clock = &clock;
            model.isTestProcess = true;
            model.makeBusyMarker = [this] {
                return std::make_unique<RecordingMarker>(&busyVerdicts);
            };
            return LumivaneAppModel::make(
                {ArtifactStore(environment.libraryRoot() / "meetings"), std::nullopt, false},
                std::move(model));
        };
        s.operations.startInstantly = [this] {
            calls.push_back("startInstantly");
        };
        s.operations.stopRecording = [this] {
            calls.push_back("stopRecording");
        };
        s.log = [this](const std::string& line, const std::string& category) {
            logLines.emplace_back(line, category);
        };
        s.shareDozuStyle = [this](const std::string& style) {
            calls.push_back("share " + style);
            return dozuStyleChangesWidgets;
        };
        s.reloadWidgetTimelines = [this](const std::string& kind) {
            widgetReloads.push_back(kind);
        };
        s.performLink = [this](const QUrl& url) {
            performedLinks.push_back(url.toString());
        };
        s.showsTrayIcon = false;
        s.productURL = "https://lumivane.org";
        return s;
    }

    void start() {
        // Onboarding done, so no sheet covers the window unless a test asks for one.
        if (!defaults.value(AppSettings::onboardingKey))
            defaults.setInteger(AppSettings::onboardingKey, 3);
        app = std::make_unique<LumivaneDesktopApp>(services());
        app->buildScenes();
    }

    MainWindow* openMain() {
        app->bringMainWindowForward();
        auto* window = app->mainWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        settle();
        return window;
    }

    QAction* action(const QString& menu, const QString& id) {
        auto* target = app->menuBar()->menu(menu);
        return target ? findAction(target, id) : nullptr;
    }

    MeetingListItem addMeeting(const std::string& title) {
        MeetingMetadata metadata(Uuid::random(), title, Instant::fromSecondsSince1970(1'767'225'600),
                                 Instant::fromSecondsSince1970(1'767'229'200), MeetingStatus::ready,
                                 "general", MeetingCaptureMode::conversation);
        const auto artifacts = ArtifactStore(environment.libraryRoot() / "meetings").createMeeting(metadata);
        MeetingListItem item{metadata, artifacts};
        app->model().meetings.modify([&](auto& list) { list.push_back(item); });
        return item;
    }

    void TearDown() override {
        app.reset();
        settle();
    }
};

TEST_F(DesktopAppTest, MainWindowIsSingleAndClosingOnlyHidesIt) {
    start();
    auto* window = openMain();
    EXPECT_EQ(window->size(), QSize(1180, 760));
    EXPECT_EQ(window->minimumSize(), QSize(940, 620));
    EXPECT_EQ(window->windowTitle(), "Lumivane");
    EXPECT_NE(window->findChild<QLabel*>("rootPlaceholder"), nullptr);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(app->windows().open("main"), window);
    EXPECT_TRUE(window->isVisible());

    auto* history = app->windows().open("voice-history");
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->size(), QSize(620, 560));
    EXPECT_EQ(app->windows().open("voice-history"), history);
    EXPECT_EQ(app->windows().open("nowhere"), nullptr);
}

TEST_F(DesktopAppTest, MenuActionsFollowTheModel) {
    start();
    openMain();
    auto* newTranscription = action("file", "newTranscription");
    auto* stop = action("note", "stopAndSave");
    ASSERT_NE(newTranscription, nullptr);
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(newTranscription->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(newTranscription->shortcut(), QKeySequence("Ctrl+N"));

    app->model().phase.set(RecordingPhase::recording());
    settle();
    EXPECT_FALSE(action("file", "newTranscription")->isEnabled());
    EXPECT_TRUE(action("note", "stopAndSave")->isEnabled());

    app->model().phase.set(RecordingPhase::failed("The microphone went away."));
    settle();
    EXPECT_TRUE(action("file", "newTranscription")->isEnabled());
    EXPECT_FALSE(action("note", "stopAndSave")->isEnabled());
}

TEST_F(DesktopAppTest, ShortcutsRunTheirCommandsOnlyWhileEnabled) {
    start();
    auto* window = openMain();
    calls.clear();
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return calls == std::vector<std::string>{"startInstantly"}; }));

    app->model().phase.set(RecordingPhase::recording());
    settle();
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Period, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(waitFor([&] { return calls.size() == 2; }));
    settle();
    EXPECT_EQ(calls, (std::vector<std::string>{"startInstantly", "stopRecording"}));
}

TEST_F(DesktopAppTest, SettingsChosenInTheMenuAreStoredAndChecked) {
    start();
    openMain();
    action("view", "appearance.dark")->trigger();
    settle();
    EXPECT_EQ(defaults.string(AppSettings::appearanceKey), "dark");
    EXPECT_TRUE(action("view", "appearance.dark")->isChecked());
    EXPECT_FALSE(action("view", "appearance.system")->isChecked());

    action("view", "dozuStyle.plain")->trigger();
    settle();
    EXPECT_EQ(defaults.string(AppSettings::dozuStyleKey), "plain");
    EXPECT_EQ(action("window", "takeFive"), nullptr);
    EXPECT_FALSE(action("view", "dozuPicture")->isEnabled());
}

TEST_F(DesktopAppTest, TheFocusedMeetingIsTheSelectedOneWhileTheMainWindowIsActive) {
    start();
    const auto meeting = addMeeting("Weekly");
    app->model().selectedMeetingID.set(meeting.id());
    EXPECT_EQ(app->focusedMeeting(), std::nullopt);
    openMain();
    ASSERT_TRUE(app->focusedMeeting().has_value());
    EXPECT_EQ(app->focusedMeeting()->metadata.title, "Weekly");
    EXPECT_TRUE(action("share", "copyNote")->isEnabled());
    // A meeting gone from the list focuses nothing.
    app->model().meetings.set({});
    settle();
    EXPECT_EQ(app->focusedMeeting(), std::nullopt);
    EXPECT_FALSE(action("share", "copyNote")->isEnabled());
}

TEST_F(DesktopAppTest, GetAppSheetOpensAndClosesWithItsFlag) {
    start();
    auto* window = openMain();
    action("application", "getAppWatch")->trigger();
    ASSERT_TRUE(waitFor([&] { return app->sheets().currentSheetID() == "getApp"; }));
    auto* sheet = app->sheets().currentSheet();
    EXPECT_EQ(sheet->parentWidget(), window);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->findChild<QLabel*>("title")->text(), "Get Lumivane for Your Watch");
    EXPECT_EQ(sheet->findChild<QLabel*>("line")->text(), "Coming soon to the App Store.");
    EXPECT_EQ(app->model().getAppPlatform(), GetAppPlatform::watch);

    sheet->findChild<QPushButton*>("done")->click();
    settle();
    EXPECT_EQ(app->model().getAppPlatform(), std::nullopt);
    EXPECT_EQ(app->sheets().currentSheet(), nullptr);

    // Cleared by the model: the sheet goes too.
    app->model().isPresentingCardMaker.set(true);
    ASSERT_TRUE(waitFor([&] { return app->sheets().currentSheetID() == "cardMaker"; }));
    app->model().isPresentingCardMaker.set(false);
    EXPECT_TRUE(waitFor([&] { return app->sheets().currentSheet() == nullptr; }));
}

TEST_F(DesktopAppTest, TheNewFolderSheetForgetsItsMeetingWhenItGoes) {
    start();
    openMain();
    const auto meeting = addMeeting("Weekly");
    app->model().selectedMeetingID.set(meeting.id());
    settle();
    action("note", "newFolder")->trigger();
    ASSERT_TRUE(waitFor([&] { return app->sheets().currentSheetID() == "newFolder"; }));
    EXPECT_EQ(app->model().newFolderMeetingID(), meeting.id());
    app->sheets().currentSheet()->reject();
    settle();
    EXPECT_FALSE(app->model().isPresentingNewFolder());
    EXPECT_EQ(app->model().newFolderMeetingID(), std::nullopt);
}

TEST_F(DesktopAppTest, OnboardingShowsUntilCompletedAndRaisesTheVersionToThree) {
    start();
    defaults.remove(AppSettings::onboardingKey);
    openMain();
    app->refresh();
    ASSERT_TRUE(waitFor([&] { return app->sheets().currentSheetID() == "onboarding"; }));
    app->sheets().currentSheet()->reject();
    settle();
    EXPECT_EQ(defaults.integer(AppSettings::onboardingKey), 3);
    EXPECT_EQ(app->sheets().currentSheet(), nullptr);

    defaults.setInteger(AppSettings::onboardingKey, 5);
    action("help", "onboarding")->trigger();
    ASSERT_TRUE(waitFor([&] { return app->sheets().currentSheetID() == "onboarding"; }));
    EXPECT_TRUE(app->model().isReplayingOnboarding());
    app->sheets().currentSheet()->findChild<QPushButton*>("done")->click();
    settle();
    EXPECT_EQ(defaults.integer(AppSettings::onboardingKey), 5);
    EXPECT_FALSE(app->model().isReplayingOnboarding());
}

TEST_F(DesktopAppTest, OnboardingRules) {
    EXPECT_TRUE(OnboardingSheet::isShowing(0, false));
    EXPECT_FALSE(OnboardingSheet::isShowing(1, false));
    EXPECT_TRUE(OnboardingSheet::isShowing(3, true));
    EXPECT_FALSE(OnboardingSheet::isReplay(0));
    EXPECT_TRUE(OnboardingSheet::isReplay(2));
    for (std::int64_t version : {0, 1, 2, 3})
        EXPECT_EQ(OnboardingSheet::completedVersionAfterFinishing(version), 3);
    EXPECT_EQ(OnboardingSheet::completedVersionAfterFinishing(4), 4);
    EXPECT_EQ(preferredColorScheme("sea"), ColorScheme::dark);
    EXPECT_EQ(preferredColorScheme("dark"), ColorScheme::dark);
    EXPECT_EQ(preferredColorScheme("light"), ColorScheme::light);
    EXPECT_EQ(preferredColorScheme("system"), std::nullopt);
    EXPECT_EQ(preferredColorScheme("teal"), std::nullopt);
}

TEST_F(DesktopAppTest, TellAFriendCopiesTheAddressAndPostsANotice) {
    start();
    openMain();
    QGuiApplication::clipboard()->setText("something else");
    action("application", "tellAFriend")->trigger();
    settle();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://lumivane.org");
    ASSERT_TRUE(app->model().notice().has_value());
    EXPECT_EQ(app->model().notice()->title, "Link copied");
    EXPECT_EQ(app->model().notice()->message, "Paste it anywhere to tell a friend about Lumivane.");
    EXPECT_EQ(app->model().notice()->kind, AppNotice::Kind::info);
}

TEST_F(DesktopAppTest, StartUpMigratesSettingsAndSharesTheDozuStyleOnce) {
    defaults.setString(AppSettings::appearanceKey, "sea");
    defaults.setBoolean(AppSettings::dozuPictureKey, false);
    defaults.setBoolean("sidebar.folders.collapsed", true);
    start();
    EXPECT_EQ(defaults.string(AppSettings::appearanceKey), "dark");
    EXPECT_EQ(defaults.boolean(AppSettings::dozuPictureKey), true);
    EXPECT_EQ(defaults.boolean("leftMenu.folders.open"), false);
    EXPECT_EQ(widgetReloads, (std::vector<std::string>{"dozu", "record"}));
    // Not an installed copy: launch at login is neither tried nor noted.
    EXPECT_EQ(defaults.value("launchAtLogin.defaultApplied"), std::nullopt);

    widgetReloads.clear();
    dozuStyleChangesWidgets = false;
    app->settings().setDozuStyleRaw("plain");
    EXPECT_TRUE(widgetReloads.empty());
    dozuStyleChangesWidgets = true;
    app->settings().setDozuStyleRaw("dozu");
    EXPECT_EQ(widgetReloads, (std::vector<std::string>{"dozu", "record"}));
}

TEST_F(DesktopAppTest, AnExistingLeftMenuValueIsLeftAlone) {
    defaults.setBoolean("sidebar.folders.collapsed", true);
    defaults.setBoolean("leftMenu.folders.open", true);
    start();
    EXPECT_EQ(defaults.boolean("leftMenu.folders.open"), true);
}

TEST_F(DesktopAppTest, AttachingGivesTheBusyVerdictAndPerformsWaitingLinks) {
    defaults.setInteger(AppSettings::onboardingKey, 3);
    app = std::make_unique<LumivaneDesktopApp>(services());
    // Links from the launch arrive before the model is attached.
    app->handleArguments({"lumivane://open/1", "--verbose", "lumivane://open/2"});
    EXPECT_TRUE(performedLinks.empty());
    app->buildScenes();
    EXPECT_EQ(performedLinks, (std::vector<QString>{"lumivane://open/1", "lumivane://open/2"}));
    EXPECT_EQ(busyVerdicts, (std::vector<bool>{false}));
    ASSERT_TRUE(app->model().openMainWindow);
    EXPECT_EQ(app->mainWindow(), nullptr);
    app->model().openMainWindow();
    EXPECT_NE(app->mainWindow(), nullptr);

    app->model().phase.set(RecordingPhase::recording());
    busyVerdicts.clear();
    app->attachLiveMeetingIndicator();
    EXPECT_EQ(busyVerdicts.back(), true);

    // Later links are performed at once; a launch without links shows the window.
    app->handleArguments({"lumivane://open/3"});
    EXPECT_EQ(performedLinks.back(), "lumivane://open/3");
}

TEST_F(DesktopAppTest, TrayMenuAndTooltipFollowTheRecording) {
    start();
    auto* tray = app->tray();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->toolTip(), "Lumivane");
    EXPECT_NE(findAction(tray->menu(), "open"), nullptr);
    EXPECT_TRUE(findAction(tray->menu(), "newTranscription")->isEnabled());
    EXPECT_FALSE(findAction(tray->menu(), "stopAndSave")->isEnabled());

    app->model().recordingStartedAt.set(clock.now());
    app->model().phase.set(RecordingPhase::recording());
    settle();
    EXPECT_EQ(tray->view().glyph, MenuBarGlyphState::recording);
    EXPECT_EQ(tray->toolTip(), "Lumivane is transcribing");
    EXPECT_TRUE(tray->hasPendingMark());
    EXPECT_FALSE(findAction(tray->menu(), "newTranscription")->isEnabled());
    findAction(tray->menu(), "stopAndSave")->trigger();
    EXPECT_TRUE(waitFor([&] { return !calls.empty() && calls.back() == "stopRecording"; }));

    app->model().phase.set(RecordingPhase::idle());
    settle();
    EXPECT_FALSE(tray->hasPendingMark());
    EXPECT_EQ(tray->view().glyph, MenuBarGlyphState::idle);
}

TEST_F(DesktopAppTest, AlwaysWriteThisAsTeachesTheSelectionOrNothing) {
    std::vector<std::string> taught;
    auto given = services();
    given.operations.teachWord = [&](const std::string& selection) { taught.push_back(selection); };
    defaults.setInteger(AppSettings::onboardingKey, 3);
    app = std::make_unique<LumivaneDesktopApp>(std::move(given));
    app->buildScenes();
    auto* window = openMain();
    auto* field = new QLineEdit("call Jon tomorrow", window);
    field->show();
    field->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == field; }));
    action("edit", "teachWord")->trigger();
    ASSERT_TRUE(waitFor([&] { return taught.size() == 1; }));
    field->setSelection(5, 3);
    action("edit", "teachWord")->trigger();
    ASSERT_TRUE(waitFor([&] { return taught.size() == 2; }));
    EXPECT_EQ(taught, (std::vector<std::string>{"", "Jon"}));
}

TEST_F(DesktopAppTest, MenuBarNotificationsReachTheBus) {
    start();
    openMain();
    QSignalSpy posted(&app->bus(), &AppBus::posted);
    action("view", "toggleMenu")->trigger();
    ASSERT_TRUE(waitFor([&] { return posted.count() == 1; }));
    EXPECT_EQ(posted.at(0).at(0).toString(), "lumiVaneToggleSidebar");
}

TEST_F(DesktopAppTest, SettingsWindowShowsLabsAfterTheUnlockGestureOnReleaseBuilds) {
    start();
    SettingsWindow window(defaults, BuildChannel::release, false, clock);
    auto tabTitles = [&] {
        QStringList titles;
        for (int i = 0; i < window.tabs()->count(); ++i)
            titles << window.tabs()->tabText(i);
        return titles;
    };
    EXPECT_EQ(tabTitles(), (QStringList{"General", "Transcription", "Writing", "Profile", "Branding"}));
    auto* line = window.updates()->updateLine();
    for (int i = 0; i < 6; ++i) {
        QTest::mouseClick(line, Qt::LeftButton, Qt::ControlModifier);
        clock.advance(std::chrono::milliseconds(1400));
    }
    EXPECT_EQ(window.tabs()->count(), 5);
    QTest::mouseClick(line, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(tabTitles().back(), "Labs");
    EXPECT_EQ(window.findChild<QLabel*>("updateLineDetail")->text(), "Labs is on. It is in Settings.");
    // Plain clicks do nothing.
    for (int i = 0; i < 7; ++i)
        QTest::mouseClick(line, Qt::LeftButton);
    EXPECT_EQ(tabTitles().back(), "Labs");

    // Early versions: the switch writes the choice at once.
    window.updates()->toggle()->setChecked(true);
    EXPECT_EQ(defaults.boolean("updates.getEarlyVersions"), true);
}

TEST_F(DesktopAppTest, OnAnInternalBuildTheEarlyVersionsSwitchIsOffAndDisabled) {
    start();
    defaults.setBoolean("updates.getEarlyVersions", true);
    SettingsWindow window(defaults, BuildChannel::internal, true, clock);
    EXPECT_FALSE(window.updates()->toggle()->isChecked());
    EXPECT_FALSE(window.updates()->toggle()->isEnabled());
    EXPECT_EQ(window.tabs()->tabText(window.tabs()->count() - 1), "Labs");
}

} // namespace
} // namespace lumivane
