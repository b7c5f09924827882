// The desktop application: one running instance per user, its windows, tray icon and menus.

#include "app/BuildInfo.h"
#include "app/EarlyVersions.h"
#include "app/LaunchAtLoginDefault.h"
#include "app/LumivaneApp/LumivaneDesktopApp.h"
#include "app/LumivaneApp/SingleInstance.h"
#include "app/main/DesktopWiring.h"
#include "app/SystemBusyMarker.h"
#include "app/support/QtMainExecutor.h"
#include "core/NetworkLog/NetworkRecorder.h"
#include "core/concurrency/SystemClock.h"
#include "platform/autostart/LoginItemService.h"
#include "platform/defaults/SystemUserDefaults.h"
#include "platform/library_changed/SystemLibraryChangeChannel.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

using namespace lumivane;

namespace {

int signalPipe[2] = {-1, -1};

void forwardSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

// SIGTERM and SIGINT end the application the orderly way, so the busy marker and the settings are left
// as after Quit.
void quitOnTerminationSignals(QApplication& application) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(signalPipe[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void logLine(const std::string& line, const std::string& category) {
    std::fprintf(stderr, "lumivane [%s] %s\n", category.c_str(), line.c_str());
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Lumivane");
    QApplication::setApplicationVersion(BuildInfo::version);
    QApplication::setDesktopFileName(BuildInfo::applicationID);
    // The tray icon and background work outlive the main window.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList arguments = QApplication::arguments().mid(1);
    SingleInstance instance;
    if (instance.start(arguments) == SingleInstance::Role::handedOff)
        return 0;

    quitOnTerminationSignals(application);

    SystemUserDefaults defaults;
    Clock& clock = SystemClock::shared();
    MainExecutor& main = QtMainExecutor::shared();
    const std::filesystem::path executable = QCoreApplication::applicationFilePath().toStdString();

    DesktopWiring::Options wiring;
    wiring.defaults = &defaults;
    wiring.main = &main;
    wiring.clock = &clock;
    wiring.log = logLine;
    wiring.libraryChanges = std::make_shared<SystemLibraryChangeChannel>();
    wiring.makeBusyMarker = [&clock, &main, &application]() -> std::unique_ptr<BusyMarker> {
        return SystemBusyMarker::forThisMac(
            clock, main,
            [&application](std::function<void()> handler) {
                QObject::connect(&application, &QCoreApplication::aboutToQuit, &application, std::move(handler));
            },
            LumivaneTestProcess::currentEnvironment(),
            QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString());
    };
    // Declared before the application, so the model and its processor go first.
    DesktopWiring wired(std::move(wiring));

    DesktopAppServices services = wired.services();
    services.isInstalledCopy = LaunchAtLoginDefault::isInstalledCopy(executable);
    services.registerLoginItem = [executable] {
        SystemLoginItemService(BuildInfo::applicationID, executable).registerMainApp();
    };
    services.attachNetworkLog = [] { NetworkRecorder::shared()->attachStore(NetworkRecorder::standardDirectory()); };
    services.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    services.productURL = BuildInfo::productURL;
    services.guideURL = BuildInfo::guideURL;
    services.isUpdateConfigured = *BuildInfo::updateFeedURL != '\0';

    LumivaneDesktopApp desktop(std::move(services));
    desktop.buildScenes();
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &desktop, &LumivaneDesktopApp::handleArguments);
    desktop.handleArguments(arguments);

    // Lets tests start the whole application and see it come up and go down cleanly.
    if (const char* quit = std::getenv("LUMIVANE_QUIT_AFTER_LAUNCH"); quit && *quit == '1')
        QTimer::singleShot(0, &application, [] {
            std::printf("lumivane started\n");
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    return QApplication::exec();
}
