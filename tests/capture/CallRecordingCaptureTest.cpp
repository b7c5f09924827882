#include "capture/CallRecordingCapture.h"

#include "audio/CaptureError.h"
#include "capture/CallAudioCaptureError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>
#include <map>

namespace lumivane {
namespace {

// A backend whose outcomes the test sets.
class ScriptedBackend final : public CallCaptureBackend {
public:
    std::exception_ptr startError;
    bool recordingAfterFailedStart = false;
    std::exception_ptr stopError; // once
    bool recording = false;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> switches;

    bool isRecording() override { return recording; }
    Instant start(const std::filesystem::path&, const std::filesystem::path&, const std::optional<std::string>&,
                  std::shared_ptr<AudioLevelMeter>, InterruptionHandler) override {
        if (startError) {
            recording = recordingAfterFailedStart;
            std::rethrow_exception(startError);
        }
        recording = true;
        return Instant::fromSecondsSince1970(100);
    }
    CaptureResult stop() override {
        if (stopError) {
            auto error = stopError;
            stopError = nullptr;
            std::rethrow_exception(error);
        }
        recording = false;
        return CaptureResult(Instant::fromSecondsSince1970(100), Instant::fromSecondsSince1970(101), "mic.wav",
                             "system.wav", 16000, 16000);
    }
    CaptureResult finalizeAfterExternalStop() override { return stop(); }
    void switchCallAudioToFallback(const std::string& reason) override {
        std::lock_guard lock(mutex);
        switches.push_back(reason);
        changed.notify_all();
    }
};

// The in-call check runs on a thread of its own that may outlive a test, so what it touches is shared.
struct SharedStore {
    std::mutex mutex;
    std::map<std::string, std::string> values;
};

struct Fixture {
    std::shared_ptr<SharedStore> store = std::make_shared<SharedStore>();
    std::shared_ptr<std::atomic<bool>> screenAllowedFlag = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<std::atomic<bool>> heardFlag = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::shared_ptr<ScriptedBackend>> tapBackends;
    std::vector<std::shared_ptr<ScriptedBackend>> screenBackends;
    std::exception_ptr tapError;
    std::exception_ptr screenError;
    std::vector<std::string> log;
    std::mutex logMutex;

    std::unique_ptr<CallRecordingCapture> make() {
        auto permission = std::make_shared<CallAudioPermission>(
            CallAudioPermission::Defaults{[store = store](const std::string& key) -> std::optional<std::string> {
                                              std::lock_guard lock(store->mutex);
                                              auto found = store->values.find(key);
                                              if (found == store->values.end()) return std::nullopt;
                                              return found->second;
                                          },
                                          [store = store](const std::string& key, const std::string& value) {
                                              std::lock_guard lock(store->mutex);
                                              store->values[key] = value;
                                          }},
            [flag = screenAllowedFlag] { return flag->load(); }, [] { return false; },
            [heard = heardFlag](double, SelfCheckMode) { return heard->load(); });
        return std::make_unique<CallRecordingCapture>(
            permission,
            [this](const std::string& line) {
                std::lock_guard lock(logMutex);
                log.push_back(line);
            },
            [this] {
                auto backend = std::make_shared<ScriptedBackend>();
                backend->startError = tapError;
                tapBackends.push_back(backend);
                return backend;
            },
            [this] {
                auto backend = std::make_shared<ScriptedBackend>();
                backend->startError = screenError;
                screenBackends.push_back(backend);
                return backend;
            });
    }
    void setStored(const std::string& value) {
        std::lock_guard lock(store->mutex);
        store->values[CallAudioPermission::stateKey] = value;
    }
    std::string storedState() {
        std::lock_guard lock(store->mutex);
        return store->values[CallAudioPermission::stateKey];
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(logMutex);
        return log;
    }
};

Instant startCapture(CallRecordingCapture& capture) {
    return capture.start("mic.wav", "system.wav", std::nullopt, nullptr, [](CaptureInterruption) {});
}

TEST(CallRecordingCapture, ANotAllowedTapWithScreenRecordingAllowedStartsOnTheSystemPath) {
    Fixture fixture;
    fixture.setStored("notAllowed");
    auto capture = fixture.make();
    startCapture(*capture);
    EXPECT_EQ(fixture.tapBackends.size(), 0u);
    EXPECT_EQ(capture->path(), CallAudioPath::screenCaptureKit);
    EXPECT_EQ(fixture.lines(), std::vector<std::string>{"call recording started: path=screenCaptureKit"});
}

TEST(CallRecordingCapture, ATapThatFailsOnItsOwnFallsBackToTheSystemPath) {
    Fixture fixture;
    fixture.tapError = std::make_exception_ptr(CallAudioCaptureError::tapUnavailable("tapCreate:-50"));
    auto capture = fixture.make();
    startCapture(*capture);
    EXPECT_EQ(capture->path(), CallAudioPath::screenCaptureKit);
    EXPECT_EQ(fixture.lines(), (std::vector<std::string>{
                                   "call recording could not start on path=processTap: reason=tapCreate:-50",
                                   "call recording started: path=screenCaptureKit fallback=true"}));
}

TEST(CallRecordingCapture, PathIndependentFailuresReachTheCallerAtOnce) {
    Fixture fixture;
    fixture.tapError = std::make_exception_ptr(CaptureError::simple(CaptureError::Case::microphonePermissionDenied));
    auto capture = fixture.make();
    EXPECT_THROW(startCapture(*capture), CaptureError);
    EXPECT_TRUE(fixture.screenBackends.empty());
    EXPECT_FALSE(capture->isRecording());
}

TEST(CallRecordingCapture, WhenBothPathsFailTheSecondErrorReachesTheCaller) {
    Fixture fixture;
    fixture.tapError = std::make_exception_ptr(CallAudioCaptureError::tapUnavailable("tapCreate:-50"));
    fixture.screenError = std::make_exception_ptr(CaptureError::simple(CaptureError::Case::noDisplayAvailable));
    auto capture = fixture.make();
    try {
        startCapture(*capture);
        FAIL();
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Case::noDisplayAvailable);
    }
    const auto lines = fixture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("call recording could not start on path=screenCaptureKit: reason=", 0), 0u);
    EXPECT_EQ(capture->path(), std::nullopt);
}

TEST(CallRecordingCapture, AFailedStartThatLeftTheBackendRecordingCanStillBeStopped) {
    auto stubborn = std::make_shared<ScriptedBackend>();
    stubborn->startError = std::make_exception_ptr(CaptureError::simple(CaptureError::Case::microphoneCaptureInterrupted));
    stubborn->recordingAfterFailedStart = true;
    int screenBackends = 0;
    CallRecordingCapture capture(
        std::make_shared<CallAudioPermission>(CallAudioPermission::Defaults{}, [] { return true; }, [] { return false; },
                                              [](double, SelfCheckMode) { return true; }),
        nullptr, [&] { return stubborn; },
        [&] {
            ++screenBackends;
            return std::make_shared<ScriptedBackend>();
        });
    EXPECT_THROW(startCapture(capture), CaptureError);
    EXPECT_EQ(screenBackends, 0);
    EXPECT_TRUE(capture.isRecording());
    EXPECT_EQ(capture.path(), CallAudioPath::processTap);
    EXPECT_NO_THROW(capture.stop());
    EXPECT_FALSE(capture.isRecording());
}

TEST(CallRecordingCapture, AStopThatFailsWhileTheBackendStillRecordsCanBeRetried) {
    Fixture fixture;
    *fixture.heardFlag = true;
    auto capture = fixture.make();
    startCapture(*capture);
    fixture.tapBackends.at(0)->stopError =
        std::make_exception_ptr(CaptureError::simple(CaptureError::Case::microphoneCaptureDidNotStop));
    EXPECT_THROW(capture->stop(), CaptureError);
    EXPECT_TRUE(capture->isRecording());
    EXPECT_NO_THROW(capture->stop());
    EXPECT_FALSE(capture->isRecording());
    try {
        capture->stop();
        FAIL();
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Case::notRecording);
    }
}

TEST(CallRecordingCapture, ATapThatHearsNothingMovesTheCallAudioMidCallAndKeepsThePath) {
    Fixture fixture;
    auto capture = fixture.make();
    startCapture(*capture);
    auto backend = fixture.tapBackends.at(0);
    {
        std::unique_lock lock(backend->mutex);
        ASSERT_TRUE(backend->changed.wait_for(lock, std::chrono::seconds(10), [&] { return !backend->switches.empty(); }));
        EXPECT_EQ(backend->switches, std::vector<std::string>{"notAllowed"});
    }
    EXPECT_EQ(capture->path(), CallAudioPath::processTap);
    for (int i = 0; i < 500 && fixture.storedState() != "notAllowed"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(fixture.storedState(), "notAllowed");
}

TEST(CallRecordingCapture, ATapThatHearsNothingWithoutAFallbackReportsTheBlockedCallAudio) {
    Fixture fixture;
    *fixture.screenAllowedFlag = false;
    auto capture = fixture.make();
    std::mutex mutex;
    std::condition_variable changed;
    int blocked = 0;
    capture->setOnCallAudioBlocked([&] {
        std::lock_guard lock(mutex);
        ++blocked;
        changed.notify_all();
    });
    startCapture(*capture);
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return blocked > 0; }));
    EXPECT_TRUE(fixture.tapBackends.at(0)->switches.empty());
}

} // namespace
} // namespace lumivane
