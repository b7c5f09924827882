#include "app/SystemBusyMarker.h"

#include "app/BuildInfo.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace lumivane {

namespace LumivaneTestProcess {

bool isRunning(const std::map<std::string, std::string>& environment, const std::string& processName) {
    for (const auto& [name, value] : environment) {
        if (name == environmentKey && !value.empty())
            return true;
        if (name.rfind("GTEST_", 0) == 0)
            return true;
    }
    const std::string suffix = "_tests";
    if (processName.size() >= suffix.size() &&
        processName.compare(processName.size() - suffix.size(), suffix.size(), suffix) == 0)
        return true;
    return processName == "ctest";
}

std::map<std::string, std::string> currentEnvironment() {
    std::map<std::string, std::string> result;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            result.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return result;
}

} // namespace LumivaneTestProcess

bool BusyMarkerWork::countsAsBusy() const {
    return phase.holdsRecording() || processingOrWriting || enhancing || holds > 0 || polishing;
}

BusyMarkerWork BusyMarkerWork::of(const LumivaneAppModel& model) {
    BusyMarkerWork work;
    work.phase = model.phase();
    work.processingOrWriting = model.processingMeetingID().has_value() || model.writingNoteMeetingID().has_value() ||
                               model.rewritingMeetingID().has_value();
    work.enhancing = model.enhancingMeetingID().has_value();
    work.polishing = model.services().cleanTranscripts->isPolishing();
    work.holds = model.busyMarkerHolds;
    return work;
}

SystemBusyMarker::SystemBusyMarker(std::filesystem::path url, Duration touchInterval, Duration offGrace,
                                   WallClock now, Clock& clock, MainExecutor& main, const TerminationHook& onTerminate)
    : url_(std::move(url)), touchInterval_(touchInterval), offGrace_(offGrace), now_(std::move(now)), clock_(clock),
      main_(main), self_(std::make_shared<SystemBusyMarker*>(this)) {
    if (onTerminate) {
        std::weak_ptr<SystemBusyMarker*> weak = self_;
        onTerminate([weak] {
            if (auto self = weak.lock())
                (*self)->end();
        });
    }
}

SystemBusyMarker::~SystemBusyMarker() {
    // Dropping the marker leaves the file as it is; only an explicit switch-off removes it.
    ticker_.reset();
    pendingOff_.reset();
}

std::unique_ptr<SystemBusyMarker> SystemBusyMarker::forThisMac(Clock& clock, MainExecutor& main,
                                                               const TerminationHook& onTerminate,
                                                               const std::map<std::string, std::string>& environment,
                                                               const std::string& processName) {
    if (LumivaneTestProcess::isRunning(environment, processName))
        return nullptr;
    return std::make_unique<SystemBusyMarker>(
        defaultURL(), std::chrono::seconds(30), std::chrono::seconds(3), [&clock] { return clock.now(); }, clock, main,
        onTerminate);
}

std::filesystem::path SystemBusyMarker::defaultURL() {
    std::filesystem::path caches;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        caches = cache;
    else
        caches = std::filesystem::path(std::getenv("HOME") ? std::getenv("HOME") : "") / ".cache";
    return caches / (std::string(BuildInfo::identifierPrefix) + ".busy");
}

void SystemBusyMarker::setBusy(bool busy) {
    if (hasEnded_)
        return;
    if (busy) {
        pendingOff_.reset();
        if (isBusy_)
            return;
        isBusy_ = true;
        touch();
        startTicking();
        return;
    }
    if (!isBusy_) {
        removeFile();
        return;
    }
    if (pendingOff_)
        return;
    if (offGrace_ <= Duration::zero()) {
        turnOff();
        return;
    }
    pendingOff_ = std::make_unique<DelayedMainTask>(clock_, main_, offGrace_, [this] { turnOff(); });
}

void SystemBusyMarker::startTicking() {
    ticker_.reset();
    scheduleTick();
}

void SystemBusyMarker::scheduleTick() {
    ticker_ = std::make_unique<DelayedMainTask>(clock_, main_, touchInterval_, [this] {
        touch();
        scheduleTick();
    });
}

void SystemBusyMarker::touch() {
    if (!isBusy_ || hasEnded_)
        return;
    const std::string path = url_.string();
    struct stat status {};
    const bool emptyFile = ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0;
    if (!emptyFile) {
        std::error_code ignored;
        std::filesystem::create_directories(url_.parent_path(), ignored);
        // Never through a link someone put in our place.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        ::close(fd);
    }
    const double seconds = now_().secondsSince1970();
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(std::floor(seconds));
    times[1].tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

void SystemBusyMarker::turnOff() {
    // Called from the grace task's own work, which has already left its sleeper thread.
    pendingOff_.reset();
    isBusy_ = false;
    ticker_.reset();
    removeFile();
}

void SystemBusyMarker::end() {
    hasEnded_ = true;
    pendingOff_.reset();
    isBusy_ = false;
    ticker_.reset();
    removeFile();
}

void SystemBusyMarker::removeFile() {
    struct stat status {};
    if (::lstat(url_.string().c_str(), &status) == 0)
        ::unlink(url_.string().c_str());
}

} // namespace lumivane
