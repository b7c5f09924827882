#include "platform/autostart/LoginItemService.h"

#include "core/base/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace lumivane {

namespace {

// Desktop-entry Exec values quote arguments that hold spaces or reserved characters.
std::string quotedExec(const std::string& path) {
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

} // namespace

SystemLoginItemService::SystemLoginItemService(std::string applicationID, std::filesystem::path executable,
                                               std::filesystem::path autostartFolder)
    : applicationID_(std::move(applicationID)), executable_(std::move(executable)),
      folder_(std::move(autostartFolder)) {}

std::filesystem::path SystemLoginItemService::defaultFolder() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::filesystem::path(config) / "autostart";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "") / ".config" / "autostart";
}

std::filesystem::path SystemLoginItemService::entryFile() const {
    return folder_ / (applicationID_ + ".desktop");
}

void SystemLoginItemService::registerMainApp() {
    if (!executable_.is_absolute())
        throw FileError("The application's own path is unknown.", EINVAL);
    createPrivateDirectories(folder_);
    const std::string entry = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Lumivane\n"
                              "Exec=" +
                              quotedExec(executable_.string()) +
                              "\n"
                              "Icon=" +
                              applicationID_ +
                              "\n"
                              "X-GNOME-Autostart-enabled=true\n"
                              "NoDisplay=true\n";
    writeFileAtomically(entryFile(), entry, 0644);
}

void SystemLoginItemService::unregisterMainApp() {
    std::error_code error;
    std::filesystem::remove(entryFile(), error);
    if (error)
        throw FileError("The login item could not be removed: " + error.message(), error.value());
}

bool SystemLoginItemService::isRegistered() const {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(entryFile(), error));
}

void FakeLoginItemService::registerMainApp() {
    registrations += 1;
    if (fails)
        throw std::runtime_error("The login item could not be added.");
    registered = true;
}

} // namespace lumivane
