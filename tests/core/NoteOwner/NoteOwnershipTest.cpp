#include "core/NoteOwner/NoteOwnership.h"
#include "core/concurrency/FakeClock.h"
#include "core/concurrency/ManualMainExecutor.h"
#include "core/concurrency/NotificationCenter.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using json = nlohmann::json;

class NoteOwnershipTest : public ::testing::Test {
protected:
    NoteOwnershipTest()
    {
        ownership = NoteOwnership::make(NoteDeviceKind::mac, store, [this] { return sync; }, main, clock,
                                        [this] { return active; }, true, &center);
        observation = ownership->observe([this] { ++told; });
    }

    NoteOwnership::SyncState on() const { return {true, std::string("1a2b3c4d"), clock.now() - 60}; }

    ManualMainExecutor main;
    FakeClock clock;
    NotificationCenter center{main};
    std::shared_ptr<NoteDeviceMemoryStore> store = std::make_shared<NoteDeviceMemoryStore>();
    NoteOwnership::SyncState sync;
    bool active = false;
    int told = 0;
    std::shared_ptr<NoteOwnership> ownership;
    std::unique_ptr<NoteOwnershipObservation> observation;
};

TEST_F(NoteOwnershipTest, OnlyAChangeOfSyncAfterTheFirstLookTellsObservers)
{
    ownership->noteUse();
    main.runPending();
    EXPECT_EQ(told, 0);
    EXPECT_EQ(store->writes(), 0) << "sync does not count: nothing written";

    sync = on();
    ownership->decide("monthly-dozu", true, std::nullopt);
    main.runPending();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(store->writes(), 1) << "decide wrote this device's channel; with the application inactive no use";

    sync = NoteOwnership::SyncState::off();
    ownership->noteUse();
    main.runPending();
    EXPECT_EQ(told, 2);

    for (int n = 0; n < 3; ++n) {
        center.post(NoteOwnership::devicesSyncedNotification);
    }
    EXPECT_EQ(told, 2) << "never called synchronously";
    main.runPending();
    EXPECT_EQ(told, 3) << "three notices before the tell ran: one call";
}

TEST_F(NoteOwnershipTest, SyncTurningOnWhileActiveRecordsUse)
{
    ownership->devicesChanged(); // first look: off
    active = true;
    sync = on();
    ownership->devicesChanged();
    main.runPending();
    ASSERT_TRUE(store->data());
    const auto device = json::parse(*store->data())["devices"][0];
    EXPECT_EQ(device["id"], "1a2b3c4d");
    EXPECT_EQ(device["kind"], "mac");
    const auto writes = store->writes();

    clock.advance(std::chrono::minutes(1));
    ownership->noteUse();
    main.runPending();
    EXPECT_EQ(store->writes(), writes) << "a minute later, still the latest: nothing to write";
}

TEST_F(NoteOwnershipTest, DecideWithoutSyncAnswersForThisDeviceAndTouchesNothing)
{
    const NoteSlot slot("2026-02", 1'000);
    EXPECT_EQ(ownership->decide("monthly-dozu", true, slot), (NoteSend{NoteSend::Case::thisDevice, NoteDeviceKind::mac}));
    EXPECT_EQ(ownership->decide("monthly-dozu", true, std::nullopt), std::nullopt);
    EXPECT_EQ(ownership->decide("monthly-dozu", false, slot), std::nullopt);
    EXPECT_EQ(store->writes(), 0);
    EXPECT_FALSE(store->data());
}

TEST_F(NoteOwnershipTest, DecideOffRemovesTheChannelFromSends)
{
    sync = on();
    const NoteSlot slot("2026-02", NoteOwnerRule::millis(clock.now()) + 86'400'000);
    const auto send = ownership->decide("monthly-dozu", true, slot);
    ASSERT_TRUE(send);
    auto device = json::parse(*store->data())["devices"][0];
    EXPECT_EQ(device["sends"], json::parse(R"(["monthly-dozu"])"));

    EXPECT_EQ(ownership->decide("monthly-dozu", false, slot), std::nullopt);
    device = json::parse(*store->data())["devices"][0];
    EXPECT_FALSE(device.contains("sends"));
}

class UnattachedStore final : public NoteDeviceStore {
public:
    std::optional<std::string> read() override { return std::nullopt; }
    void update(const Transform&) override {}
};

TEST(NoteOwnership, AStoreWithoutAFileStillGetsAnAnswer)
{
    ManualMainExecutor main;
    FakeClock clock;
    const NoteOwnership::SyncState sync{true, std::string("1a2b3c4d"), clock.now()};
    auto ownership = NoteOwnership::make(NoteDeviceKind::mac, std::make_shared<UnattachedStore>(),
                                         [sync] { return sync; }, main, clock);
    const NoteSlot slot("2026-02", NoteOwnerRule::millis(clock.now()) + 86'400'000);
    EXPECT_EQ(ownership->decide("monthly-dozu", true, slot), (NoteSend{NoteSend::Case::everyDevice, NoteDeviceKind::mac}));
}

TEST_F(NoteOwnershipTest, ObservationsEndOnceAndWhenDropped)
{
    int cancels = 0;
    NoteOwnershipObservation twice([&] { ++cancels; });
    twice.invalidate();
    twice.invalidate();
    EXPECT_EQ(cancels, 1);

    observation.reset(); // dropped without invalidate
    main.runPending();
    ownership->devicesChanged();
    main.runPending();
    EXPECT_EQ(told, 0);
}

} // namespace
} // namespace lumivane
