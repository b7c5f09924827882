#include "capture/CallAudioPermission.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <thread>

namespace lumivane {
namespace {

using State = CallAudioPermission::SystemAudioState;

struct Store {
    std::mutex mutex;
    std::map<std::string, std::string> values;
    CallAudioPermission::Defaults defaults() {
        return {[this](const std::string& key) -> std::optional<std::string> {
                    std::lock_guard lock(mutex);
                    auto found = values.find(key);
                    if (found == values.end()) return std::nullopt;
                    return found->second;
                },
                [this](const std::string& key, const std::string& value) {
                    std::lock_guard lock(mutex);
                    values[key] = value;
                }};
    }
};

// A self-check that answers when the test lets it, counting its runs and time-outs.
struct ScriptedCheck {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    bool answer = true;
    int runs = 0;
    std::vector<double> timeouts;
    std::vector<SelfCheckMode> modes;

    CallAudioPermission::SelfCheck check() {
        return [this](double timeout, SelfCheckMode mode) {
            std::unique_lock lock(mutex);
            ++runs;
            timeouts.push_back(timeout);
            modes.push_back(mode);
            changed.notify_all();
            if (mode == SelfCheckMode::askOnly) return false;
            changed.wait_for(lock, std::chrono::seconds(10), [this] { return released; });
            return answer;
        };
    }
    void release(bool heard) {
        std::lock_guard lock(mutex);
        answer = heard;
        released = true;
        changed.notify_all();
    }
    bool waitForRuns(int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return runs >= count; });
    }
};

TEST(CallAudioPermission, StoredStateDecidesThePathAndWhetherCallsCanBeRecorded) {
    struct Case {
        std::optional<std::string> stored;
        bool screen;
        State state;
        bool canRecord;
        CallAudioPath path;
        bool authorized;
    };
    const Case cases[] = {
        {std::nullopt, false, State::notAsked, true, CallAudioPath::processTap, false},
        {std::nullopt, true, State::notAsked, true, CallAudioPath::processTap, true},
        {"garbage", false, State::notAsked, true, CallAudioPath::processTap, false},
        {"allowed", false, State::allowed, true, CallAudioPath::processTap, true},
        {"notAllowed", true, State::notAllowed, true, CallAudioPath::screenCaptureKit, true},
        {"notAllowed", false, State::notAllowed, false, CallAudioPath::processTap, false},
    };
    for (const auto& c : cases) {
        Store store;
        if (c.stored) store.values[CallAudioPermission::stateKey] = *c.stored;
        ScriptedCheck check;
        CallAudioPermission permission(store.defaults(), [&] { return c.screen; }, [] { return false; }, check.check());
        EXPECT_EQ(permission.systemAudioState(), c.state);
        EXPECT_EQ(permission.canRecordCalls(), c.canRecord);
        EXPECT_EQ(permission.preferredPath(), c.path);
        EXPECT_EQ(permission.isAuthorized(), c.authorized);
    }
}

TEST(CallAudioPermission, ConcurrentCallStartsShareOneVerificationAndOnlyOncePerLaunch) {
    Store store;
    ScriptedCheck check;
    CallAudioPermission permission(store.defaults(), [] { return false; }, [] { return false; }, check.check());

    std::optional<bool> first;
    std::thread caller([&] { first = permission.checkAtCallStart(); });
    ASSERT_TRUE(check.waitForRuns(1));
    EXPECT_EQ(permission.checkAtCallStart(), std::nullopt); // one is running
    check.release(true);
    caller.join();
    EXPECT_EQ(first, true);
    EXPECT_EQ(store.values[CallAudioPermission::stateKey], "allowed");
    EXPECT_EQ(check.timeouts, std::vector<double>{30.0});
    EXPECT_EQ(permission.checkAtCallStart(), std::nullopt); // already checked in this launch
    EXPECT_EQ(check.runs, 1);
}

TEST(CallAudioPermission, AnAllowedStateVerifiesQuicklyAndASilentTapStoresNotAllowed) {
    Store store;
    store.values[CallAudioPermission::stateKey] = "allowed";
    ScriptedCheck check;
    check.release(false);
    CallAudioPermission permission(store.defaults(), [] { return false; }, [] { return false; }, check.check());
    EXPECT_EQ(permission.checkAtCallStart(), false);
    EXPECT_EQ(check.timeouts, std::vector<double>{2.0});
    EXPECT_EQ(permission.systemAudioState(), State::notAllowed);
}

TEST(CallAudioPermission, TheSheetsAskOrRecheckByWhetherTheFallbackIsAllowed) {
    {
        Store store;
        ScriptedCheck check;
        CallAudioPermission permission(store.defaults(), [] { return true; }, [] { return false; }, check.check());
        EXPECT_TRUE(permission.recheckFromSheet()); // no tap started
        EXPECT_EQ(check.runs, 0);
        EXPECT_TRUE(permission.askFromSheet());
        EXPECT_EQ(check.modes, std::vector<SelfCheckMode>{SelfCheckMode::askOnly});
        EXPECT_TRUE(store.values.empty()); // asking stores nothing
    }
    {
        Store store;
        ScriptedCheck check;
        check.release(false);
        CallAudioPermission permission(store.defaults(), [] { return false; }, [] { return false; }, check.check());
        EXPECT_FALSE(permission.askFromSheet());
        EXPECT_EQ(check.timeouts, std::vector<double>{20.0});
        EXPECT_FALSE(permission.recheckFromSheet());
        EXPECT_EQ(check.timeouts, (std::vector<double>{20.0, 1.0}));
        EXPECT_EQ(permission.systemAudioState(), State::notAllowed);
    }
}

TEST(CallAudioPath, RawValues) {
    EXPECT_EQ(rawValue(CallAudioPath::processTap), "processTap");
    EXPECT_EQ(callAudioPathFromRaw("screenCaptureKit"), CallAudioPath::screenCaptureKit);
    EXPECT_EQ(callAudioPathFromRaw("ScreenCaptureKit"), std::nullopt);
}

} // namespace
} // namespace lumivane
