#include "platform/soundsettings/SystemSoundSettingsOpener.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumivane {

namespace {

struct Candidate {
    std::string desktop;
    std::vector<std::string> argv;
};

// The desktop's own settings program comes first when the desktop is known.
std::vector<Candidate> candidates(const std::string& currentDesktop) {
    std::vector<Candidate> all{
        {"GNOME", {"gnome-control-center", "sound"}},
        {"KDE", {"systemsettings", "kcm_pulseaudio"}},
        {"", {"pavucontrol", "--tab=4"}},
    };
    std::stable_partition(all.begin(), all.end(), [&](const Candidate& candidate) {
        return !candidate.desktop.empty() && currentDesktop.find(candidate.desktop) != std::string::npos;
    });
    return all;
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

SystemSoundSettingsOpener::SystemSoundSettingsOpener(std::optional<std::string> searchPath,
                                                     std::optional<std::string> currentDesktop)
    : searchPath_(searchPath ? *searchPath : environmentValue("PATH")),
      currentDesktop_(currentDesktop ? *currentDesktop : environmentValue("XDG_CURRENT_DESKTOP")) {}

std::optional<std::filesystem::path> SystemSoundSettingsOpener::find(const std::string& program) const {
    std::istringstream directories(searchPath_);
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        // An empty or relative entry would search the working directory: never start a program from there.
        if (directory.empty() || directory.front() != '/')
            continue;
        const auto candidate = std::filesystem::path(directory) / program;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> SystemSoundSettingsOpener::command() const {
    for (auto& candidate : candidates(currentDesktop_)) {
        if (const auto path = find(candidate.argv.front())) {
            candidate.argv.front() = path->string();
            return candidate.argv;
        }
    }
    return std::nullopt;
}

bool SystemSoundSettingsOpener::openSoundInputSettings() {
    const auto argv = command();
    if (!argv)
        return false;
    std::vector<char*> arguments;
    for (const auto& argument : *argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own session: the settings window outlives neither a signal to our group nor our terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int failed = posix_spawn(&child, arguments.front(), nullptr, &attributes, arguments.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0)
        return false;
    // Reaped when it ends, however long the user keeps it open.
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace lumivane
