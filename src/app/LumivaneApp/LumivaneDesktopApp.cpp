#include "app/LumivaneApp/LumivaneDesktopApp.h"

#include "app/BuildInfo.h"
#include "app/EarlyVersions.h"
#include "app/LumivaneApp/MainWindow.h"
#include "app/LumivaneApp/SettingsWindow.h"
#include "app/LumivaneMenu/GetAppSheet.h"
#include "app/Model/AppText.h"
#include "app/SystemBusyMarker.h"
#include "core/Processing/ProcessingDiagnostics.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPalette>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace lumivane {

namespace OnboardingSheet {
bool isShowing(std::int64_t completedVersion, bool isReplaying) {
    return completedVersion < 1 || isReplaying;
}
bool isReplay(std::int64_t completedVersion) {
    return completedVersion > 0;
}
std::int64_t completedVersionAfterFinishing(std::int64_t completedVersion) {
    return std::max<std::int64_t>(completedVersion, 3);
}
} // namespace OnboardingSheet

std::optional<ColorScheme> preferredColorScheme(const std::string& appearanceRaw) {
    if (appearanceRaw == "sea" || appearanceRaw == "dark")
        return ColorScheme::dark;
    if (appearanceRaw == "light")
        return ColorScheme::light;
    return std::nullopt;
}

namespace StartupMigrations {
void migrateLegacySea(UserDefaults& defaults) {
    if (defaults.string("appearance.preference") != "sea")
        return;
    defaults.setString("appearance.preference", "dark");
    defaults.setBoolean("appearance.dozuPicture", true);
}

void migrateLeftMenu(UserDefaults& defaults) {
    if (defaults.value("leftMenu.folders.open"))
        return;
    if (defaults.boolean("sidebar.folders.collapsed").value_or(false))
        defaults.setBoolean("leftMenu.folders.open", false);
}
} // namespace StartupMigrations

namespace {

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

void call(const std::function<void()>& callback) {
    if (callback)
        callback();
}

QPalette paletteFor(ColorScheme scheme) {
    if (scheme == ColorScheme::light)
        return QPalette(QColor(0xf2, 0xf2, 0xf2));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x23, 0x25, 0x29));
    dark.setColor(QPalette::WindowText, QColor(0xea, 0xea, 0xea));
    dark.setColor(QPalette::Base, QColor(0x1b, 0x1d, 0x20));
    dark.setColor(QPalette::AlternateBase, QColor(0x2a, 0x2c, 0x31));
    dark.setColor(QPalette::Text, QColor(0xea, 0xea, 0xea));
    dark.setColor(QPalette::Button, QColor(0x2f, 0x32, 0x37));
    dark.setColor(QPalette::ButtonText, QColor(0xea, 0xea, 0xea));
    dark.setColor(QPalette::Highlight, QColor(0x4a, 0x7b, 0xc4));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
    return dark;
}

// The selection of the focused text field, or the empty text.
std::string selectedTextOfFocusedField() {
    QWidget* focus = QApplication::focusWidget();
    QString selection;
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        selection = line->selectedText();
    else if (auto* text = qobject_cast<QTextEdit*>(focus))
        selection = text->textCursor().selectedText();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        selection = plain->textCursor().selectedText();
    // Qt marks paragraph breaks inside a selection with U+2029.
    selection.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return selection.toStdString();
}

} // namespace

LumivaneDesktopApp::LumivaneDesktopApp(DesktopAppServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)), settings_(*services_.defaults) {
    runStartupSteps();
}

LumivaneDesktopApp::~LumivaneDesktopApp() {
    // Menus and the tray hold callbacks into the model: they go first.
    menuBar_.reset();
    trayMenu_.reset();
    tray_.reset();
    notifier_.reset();
}

void LumivaneDesktopApp::runStartupSteps() {
    UserDefaults& defaults = *services_.defaults;
    if (services_.log) {
        ProcessingDiagnostics::setSink([log = services_.log](const std::string& line) { log(line, "note-writing"); });
        ProcessingDiagnostics::setSystemLogPrefix(BuildInfo::identifierPrefix);
    }
    StartupMigrations::migrateLegacySea(defaults);
    StartupMigrations::migrateLeftMenu(defaults);
    LaunchAtLoginDefault::applyOnce(defaults, services_.isInstalledCopy, services_.registerLoginItem, services_.log);
    call(services_.installLocalModelWriter);
    // Links opened before the model exists wait in waitingLinks_ until the first attachment.
    if (services_.shareDozuStyle && services_.shareDozuStyle(settings_.dozuStyleRaw()) &&
        services_.reloadWidgetTimelines) {
        services_.reloadWidgetTimelines("dozu");
        services_.reloadWidgetTimelines("record");
    }
    if (services_.configureUILog) {
        const char* home = std::getenv("HOME");
        const auto data = std::getenv("XDG_DATA_HOME") && *std::getenv("XDG_DATA_HOME") == '/'
                              ? std::filesystem::path(std::getenv("XDG_DATA_HOME"))
                              : std::filesystem::path(home ? home : "") / ".local" / "share";
        services_.configureUILog(data / "lumivane" / "diagnostics");
    }
    call(services_.attachNetworkLog);
    connect(&settings_, &AppSettings::changed, this, [this](const QString& key) {
        if (key == AppSettings::dozuStyleKey)
            dozuStyleChanged();
        refresh();
    });
}

LumivaneAppModel& LumivaneDesktopApp::model() {
    if (!model_) {
        model_ = services_.makeModel();
        notifier_ = std::make_unique<ModelNotifier>(model_->objectWillChange());
        connect(notifier_.get(), &ModelNotifier::changed, this, [this] { refresh(); });
    }
    return *model_;
}

MainWindow* LumivaneDesktopApp::mainWindow() const {
    return qobject_cast<MainWindow*>(windows_.window("main"));
}

void LumivaneDesktopApp::buildScenes() {
    model();
    registerWindows();
    registerSheets();
    tray_ = std::make_unique<MenuBarExtra>([this] { return labelInputs(); }, [this] { return services_.clock->now(); });
    trayMenu_ = std::make_unique<MenuBinder>(tray_->menu(), [this] {
        return AppMenus::trayMenu(menuContext(), commands());
    });
    if (services_.showsTrayIcon && QSystemTrayIcon::isSystemTrayAvailable())
        tray_->show();
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { refresh(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            model().services().notifications->didBecomeActive.post();
    });
    // The tray label is there from launch: the controllers are attached now, window or not.
    attachLiveMeetingIndicator();
}

void LumivaneDesktopApp::registerWindows() {
    windows_.registerWindow("main", [this]() -> QWidget* {
        auto* window = new MainWindow;
        menuBar_ = std::make_unique<MenuBarBinder>(window->menuBar(), [this] {
            return AppMenus::menuBar(menuContext(), commands());
        });
        sheets_.setHost(window);
        connect(window, &MainWindow::appeared, this, [this] {
            attachLiveMeetingIndicator();
            sheets_.update();
        });
        return window;
    });
    windows_.registerWindow("voice-history", [this]() -> QWidget* {
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setObjectName("voice-history");
        window->setWindowTitle(qText(appText("Voice History")));
        window->resize(620, 560);
        auto* layout = new QVBoxLayout(window);
        auto* label = new QLabel(qText(appText("Voice history is not built yet.")), window);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        applyColorScheme(window);
        return window;
    });
    windows_.registerWindow("settings", [this]() -> QWidget* {
        return new SettingsWindow(*services_.defaults, currentBuildChannel(), services_.isUpdateConfigured,
                                  *services_.clock);
    });
}

void LumivaneDesktopApp::registerSheets() {
    auto& m = model();
    sheets_.add({"onboarding",
                 [this, &m] {
                     return OnboardingSheet::isShowing(settings_.completedOnboardingVersion(), m.isReplayingOnboarding());
                 },
                 [this](QWidget* parent) -> QDialog* {
                     auto* sheet = new UnbuiltSheet(qText(appText("Welcome to Lumivane")),
                                                    qText(appText("The guided setup is not built yet.")), parent);
                     applyColorScheme(sheet);
                     return sheet;
                 },
                 [this, &m] {
                     settings_.setCompletedOnboardingVersion(
                         OnboardingSheet::completedVersionAfterFinishing(settings_.completedOnboardingVersion()));
                     m.isReplayingOnboarding.set(false);
                 }});
    sheets_.add({"getApp", [&m] { return m.getAppPlatform().has_value(); },
                 [&m](QWidget* parent) -> QDialog* {
                     const auto platform = m.getAppPlatform().value_or(GetAppPlatform::iPhone);
                     return new GetAppSheet(
                         GetAppSheetContent::make(platform, LumivaneAppStore::link(platform)), parent);
                 },
                 [&m] { m.getAppPlatform.set(std::nullopt); }});
    struct Unbuilt {
        const char* id;
        Published<bool>* flag;
        const char* title;
        const char* line;
    };
    const Unbuilt unbuilt[] = {
        {"whatsNew", &m.isShowingWhatsNew, "What’s New", "Release notes are not built yet."},
        {"cardMaker", &m.isPresentingCardMaker, "New Card", "The card maker is not built yet."},
        {"templateBrowser", &m.isPresentingTemplateBrowser, "Note Templates", "The template browser is not built yet."},
        {"granolaImport", &m.isPresentingGranolaImport, "Import from Granola", "Importing from Granola is not built yet."},
        {"newFolder", &m.isPresentingNewFolder, "New Folder", "Making folders is not built yet."},
    };
    for (const auto& sheet : unbuilt) {
        auto* flag = sheet.flag;
        const bool isNewFolder = flag == &m.isPresentingNewFolder;
        sheets_.add({sheet.id, [flag] { return (*flag)(); },
                     [title = std::string(sheet.title), line = std::string(sheet.line)](QWidget* parent) -> QDialog* {
                         return new UnbuiltSheet(qText(appText(title)), qText(appText(line)), parent);
                     },
                     [flag, isNewFolder, &m] {
                         flag->set(false);
                         // A later new-folder sheet must never file a meeting chosen earlier.
                         if (isNewFolder)
                             m.newFolderMeetingID.set(std::nullopt);
                     }});
    }
}

void LumivaneDesktopApp::applyColorScheme(QWidget* window) {
    if (const auto scheme = preferredColorScheme(settings_.appearanceRaw()))
        window->setPalette(paletteFor(*scheme));
    else
        window->setPalette(QApplication::palette());
}

void LumivaneDesktopApp::dozuStyleChanged() {
    if (services_.shareDozuStyle && services_.shareDozuStyle(settings_.dozuStyleRaw()) &&
        services_.reloadWidgetTimelines) {
        services_.reloadWidgetTimelines("dozu");
        services_.reloadWidgetTimelines("record");
    }
}

void LumivaneDesktopApp::bringMainWindowForward() {
    windows_.open("main");
}

std::optional<MeetingListItem> LumivaneDesktopApp::focusedMeeting() {
    auto* window = mainWindow();
    if (!window || !window->isVisible() || !window->isActiveWindow())
        return std::nullopt;
    const auto id = model().selectedMeetingID();
    if (!id)
        return std::nullopt;
    for (const auto& item : model().meetings())
        if (item.id() == *id)
            return item;
    return std::nullopt;
}

MenuContext LumivaneDesktopApp::menuContext() {
    auto& m = model();
    MenuContext context;
    context.phase = m.phase();
    context.isInstantStartPending = m.isInstantStartPending();
    context.isBeginningRecording = m.isBeginningRecording;
    context.focusedMeeting = focusedMeeting();
    context.folders = m.folders();
    context.appearanceRaw = settings_.appearanceRaw();
    context.dozuStyleRaw = settings_.dozuStyleRaw();
    context.showsDozuPicture = settings_.showsDozuPicture();
    context.menuCollapsed = settings_.menuCollapsed();
    context.showsLiveWorkspace = m.showsLiveWorkspace();
    context.liveMeetingSurface = m.liveMeetingSurface();
    context.onboardingShowing =
        OnboardingSheet::isShowing(settings_.completedOnboardingVersion(), m.isReplayingOnboarding());
    if (services_.completeMenuContext)
        services_.completeMenuContext(context);
    return context;
}

MenuCommands LumivaneDesktopApp::commands() {
    MenuCommands commands = services_.operations;
    auto* m = &model();
    commands.focusedMeeting = [this] { return focusedMeeting(); };
    commands.selectedMeeting = [m] { return m->selectedMeeting(); };
    commands.bringMainWindowForward = [this] { bringMainWindowForward(); };
    commands.openVoiceHistory = [this] { windows_.open("voice-history"); };
    commands.openSettings = [this] { windows_.open("settings"); };
    commands.showAbout = [this] {
        QMessageBox::about(mainWindow(), qText(appText("About Lumivane")),
                           qText("Lumivane " + EarlyVersions::displayName(BuildInfo::version)));
    };
    commands.quit = [] { QCoreApplication::quit(); };
    commands.minimizeWindow = [] {
        if (auto* window = QApplication::activeWindow())
            window->showMinimized();
    };
    commands.zoomWindow = [] {
        if (auto* window = QApplication::activeWindow())
            window->isMaximized() ? window->showNormal() : window->showMaximized();
    };
    commands.pasteboard = [](const std::string& action) {
        if (auto* widget = QApplication::focusWidget())
            QMetaObject::invokeMethod(widget, action.c_str());
    };
    commands.post = [this](const char* name) { bus_.post(name); };
    commands.showGetApp = [m](GetAppPlatform platform) { m->getAppPlatform.set(platform); };
    commands.tellAFriend = [m, url = services_.productURL] {
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setText(QString::fromStdString(url));
        m->notice.set(AppNotice::make(LumivaneTellAFriend::noticeTitle(), LumivaneTellAFriend::noticeMessage(),
                                      AppNotice::Kind::info));
    };
    commands.openGuide = [this] {
        if (!services_.guideURL.empty() && services_.openURL)
            services_.openURL(QUrl(QString::fromStdString(services_.guideURL)));
    };
    commands.replayOnboarding = [m] { m->isReplayingOnboarding.set(true); };
    commands.showWhatsNew = [m] { m->isShowingWhatsNew.set(true); };
    commands.presentCardMaker = [m] { m->isPresentingCardMaker.set(true); };
    commands.presentTemplateBrowser = [m] { m->isPresentingTemplateBrowser.set(true); };
    commands.presentGranolaImport = [m] { m->isPresentingGranolaImport.set(true); };
    commands.presentNewFolder = [m](const Uuid& meetingID) {
        m->newFolderMeetingID.set(meetingID);
        m->isPresentingNewFolder.set(true);
    };
    if (!commands.revealInFileManager)
        commands.revealInFileManager = [this](const std::filesystem::path& folder) {
            if (services_.openURL)
                services_.openURL(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
        };
    commands.teachSelection = [teach = commands.teachWord] {
        if (teach)
            teach(selectedTextOfFocusedField());
    };
    commands.looksPlain = [m] { return m->looksPlain(); };
    commands.setLiveMeetingSurface = [m](LiveMeetingSurface surface) { m->setLiveMeetingSurface(surface); };
    commands.recorderIsBusy = [m] { return isRecorderBusy(m->phase()); };
    commands.isCommandPaletteVisible = [m] { return m->isCommandPaletteVisible(); };
    commands.setCommandPaletteVisible = [m](bool visible) { m->isCommandPaletteVisible.set(visible); };
    commands.setAppearance = [this](const std::string& raw) { settings_.setAppearanceRaw(raw); };
    commands.setDozuStyle = [this](const std::string& raw) { settings_.setDozuStyleRaw(raw); };
    commands.setShowsDozuPicture = [this](bool shows) { settings_.setShowsDozuPicture(shows); };
    return commands;
}

void LumivaneDesktopApp::attachLiveMeetingIndicator() {
    auto& m = model();
    m.openMainWindow = [this] { bringMainWindowForward(); };
    if (auto* marker = m.busyMarker())
        marker->setBusy(BusyMarkerWork::of(m).countsAsBusy());
    attached_ = true;
    // Links that came before the model was attached, in arrival order.
    const QStringList links = std::exchange(waitingLinks_, {});
    for (const auto& link : links) {
        if (services_.performLink)
            services_.performLink(QUrl(link));
        else
            bringMainWindowForward();
    }
}

void LumivaneDesktopApp::handleArguments(const QStringList& arguments) {
    bool hasLink = false;
    for (const auto& argument : arguments) {
        if (argument.startsWith("lumivane:", Qt::CaseInsensitive)) {
            waitingLinks_.push_back(argument);
            hasLink = true;
        }
    }
    if (!hasLink) {
        bringMainWindowForward();
        return;
    }
    if (attached_)
        attachLiveMeetingIndicator();
}

MenuBarLabelInputs LumivaneDesktopApp::labelInputs() {
    auto& m = model();
    MenuBarLabelInputs inputs;
    inputs.phase = m.phase();
    inputs.processingMeetingID = m.processingMeetingID();
    inputs.processingStage = m.processingNoteStage();
    inputs.recordingStartedAt = m.recordingStartedAt();
    inputs.pausedAt = m.pausedAt;
    return inputs;
}

void LumivaneDesktopApp::refresh() {
    if (menuBar_)
        menuBar_->rebuild();
    if (trayMenu_)
        trayMenu_->rebuild();
    if (tray_)
        tray_->refresh();
    sheets_.update();
}

} // namespace lumivane
