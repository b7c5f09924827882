#pragma once

#include "app/Model/LumivaneAppModel.h"
#include "core/concurrency/Clock.h"
#include "core/concurrency/DelayedMainTask.h"
#include "core/concurrency/Executor.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace lumivane {

// Whether this process runs under a test runner: tests never leave files in the user's folders.
namespace LumivaneTestProcess {
inline constexpr const char* environmentKey = "LUMIVANE_TEST_PROCESS";
bool isRunning(const std::map<std::string, std::string>& environment, const std::string& processName);
std::map<std::string, std::string> currentEnvironment();
} // namespace LumivaneTestProcess

// What the busy marker's verdict is made of.
struct BusyMarkerWork {
    RecordingPhase phase = RecordingPhase::idle();
    bool processingOrWriting = false;
    bool enhancing = false;
    bool polishing = false;
    std::int64_t holds = 0;

    bool countsAsBusy() const;
    static BusyMarkerWork of(const LumivaneAppModel& model);
};

// An empty file "<prefix>.busy" in the user's cache folder that exists while the application records or
// works on a meeting, for other processes that want to know. Renewed every `touchInterval` while busy,
// removed `offGrace` after the work ends and at once when the application ends. Main thread only.
class SystemBusyMarker final : public BusyMarker {
public:
    // Registers the handler that runs when the application is about to end.
    using TerminationHook = std::function<void(std::function<void()> handler)>;
    using WallClock = std::function<Instant()>;

    SystemBusyMarker(std::filesystem::path url, Duration touchInterval, Duration offGrace, WallClock now,
                     Clock& clock, MainExecutor& main, const TerminationHook& onTerminate = {});
    ~SystemBusyMarker() override;

    // None in a test process.
    static std::unique_ptr<SystemBusyMarker> forThisMac(Clock& clock, MainExecutor& main,
                                                        const TerminationHook& onTerminate,
                                                        const std::map<std::string, std::string>& environment,
                                                        const std::string& processName);
    // $XDG_CACHE_HOME/<prefix>.busy.
    static std::filesystem::path defaultURL();

    void setBusy(bool busy) override;
    void touch();
    void end();

    const std::filesystem::path& url() const { return url_; }
    bool isBusy() const { return isBusy_; }
    bool hasEnded() const { return hasEnded_; }

private:
    void startTicking();
    void scheduleTick();
    void turnOff();
    void removeFile();

    std::filesystem::path url_;
    Duration touchInterval_;
    Duration offGrace_;
    WallClock now_;
    Clock& clock_;
    MainExecutor& main_;
    bool isBusy_ = false;
    bool hasEnded_ = false;
    std::unique_ptr<DelayedMainTask> ticker_;
    std::unique_ptr<DelayedMainTask> pendingOff_;
    // Lets the termination handler outlive the marker safely.
    std::shared_ptr<SystemBusyMarker*> self_;
};

} // namespace lumivane
