#pragma once

#include "app/LaunchAtLoginDefault.h"
#include "app/LumivaneApp/AppBus.h"
#include "app/LumivaneApp/AppMenus.h"
#include "app/LumivaneApp/AppSettings.h"
#include "app/LumivaneApp/MenuBarExtra.h"
#include "app/LumivaneApp/QtMenus.h"
#include "app/LumivaneApp/SheetPresenter.h"
#include "app/LumivaneApp/WindowRouter.h"
#include "app/Model/LumivaneAppModel.h"
#include "app/ModelNotifier.h"
#include "core/concurrency/Clock.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lumivane {

class MainWindow;

// The onboarding sheet: shown until onboarding was completed once, later only while a replay is asked.
namespace OnboardingSheet {
bool isShowing(std::int64_t completedVersion, bool isReplaying);
bool isReplay(std::int64_t completedVersion);
// Finishing (or dismissing) raises the completed version to at least 3.
std::int64_t completedVersionAfterFinishing(std::int64_t completedVersion);
} // namespace OnboardingSheet

// The colour scheme a window asks for: none follows the desktop.
enum class ColorScheme { light, dark };
std::optional<ColorScheme> preferredColorScheme(const std::string& appearanceRaw);

// One-time settings migrations run at every start, before any window exists.
namespace StartupMigrations {
// A stored appearance "sea" becomes "dark" with the dozu picture on.
void migrateLegacySea(UserDefaults& defaults);
// The old "sidebar.folders.collapsed" becomes "leftMenu.folders.open" once.
void migrateLeftMenu(UserDefaults& defaults);
} // namespace StartupMigrations

// What the application is built with. Services of features this build does not have stay empty.
struct DesktopAppServices {
    UserDefaults* defaults = nullptr;
    MainExecutor* main = nullptr;
    Clock* clock = nullptr;
    // Makes the one application model, on first use.
    std::function<std::shared_ptr<LumivaneAppModel>()> makeModel;
    // The model's operations the menus call; the application fills in its own commands around them.
    MenuCommands operations;
    // Facts about the focused meeting and the neighbours that the model does not publish itself.
    std::function<void(MenuContext&)> completeMenuContext;
    // A line for the diagnostics log, by category.
    LaunchAtLoginDefault::DiagnosticsLine log;

    // Launch at login: only an installed copy registers, once.
    bool isInstalledCopy = false;
    std::function<void()> registerLoginItem;
    // Makes the local model the note writer when this computer is offered one.
    std::function<void()> installLocalModelWriter;
    // Hands the dozu style to the desktop widgets; true when that changed what they had.
    std::function<bool(const std::string& dozuStyleRaw)> shareDozuStyle;
    std::function<void(const std::string& widgetKind)> reloadWidgetTimelines;
    std::function<void(const std::filesystem::path& directory)> configureUILog;
    std::function<void()> attachNetworkLog;
    // Performs a lumivane:// link once the model is attached.
    std::function<void(const QUrl&)> performLink;
    std::function<void(const QUrl&)> openURL;

    bool showsTrayIcon = true;
    std::string productURL;
    std::string guideURL;
    bool isUpdateConfigured = false;
};

// The desktop application: its settings, the one model (made on first use), the windows, the sheets, the
// tray icon and the menus, and the start-up steps that run once per launch in its constructor.
class LumivaneDesktopApp final : public QObject {
public:
    explicit LumivaneDesktopApp(DesktopAppServices services, QObject* parent = nullptr);
    ~LumivaneDesktopApp() override;

    // Builds the windows, tray and menus (making the model) and attaches the controllers.
    void buildScenes();
    // Arguments of this launch or one handed over by a later launch: links wait for the model; a
    // launch without links brings the main window forward.
    void handleArguments(const QStringList& arguments);

    LumivaneAppModel& model();
    AppSettings& settings() { return settings_; }
    WindowRouter& windows() { return windows_; }
    SheetPresenter& sheets() { return sheets_; }
    AppBus& bus() { return bus_; }
    MenuBarExtra* tray() const { return tray_.get(); }
    MainWindow* mainWindow() const;
    MenuBarBinder* menuBar() const { return menuBar_.get(); }

    // The meeting the focused main window shows.
    std::optional<MeetingListItem> focusedMeeting();
    MenuContext menuContext();
    MenuCommands commands();

    // Gives the long-lived controllers the model and the way to the main window; safe to repeat.
    void attachLiveMeetingIndicator();
    void bringMainWindowForward();
    // Rebuilds menus, tray and sheets from the current state.
    void refresh();

private:
    void runStartupSteps();
    void registerWindows();
    void registerSheets();
    void dozuStyleChanged();
    void applyColorScheme(QWidget* window);
    MenuBarLabelInputs labelInputs();

    DesktopAppServices services_;
    AppSettings settings_;
    WindowRouter windows_;
    SheetPresenter sheets_;
    AppBus bus_;
    std::shared_ptr<LumivaneAppModel> model_;
    std::unique_ptr<ModelNotifier> notifier_;
    std::unique_ptr<MenuBarExtra> tray_;
    std::unique_ptr<MenuBinder> trayMenu_;
    std::unique_ptr<MenuBarBinder> menuBar_;
    QStringList waitingLinks_;
    bool attached_ = false;
};

} // namespace lumivane
