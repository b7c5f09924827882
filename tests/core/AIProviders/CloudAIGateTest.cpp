#include "core/AIProviders/CloudAIGate.h"
#include "core/AIProviders/KeepOnDeviceSwitch.h"
#include "core/KeepOnDevice/OutboundGate.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

namespace lumivane {
namespace {

Uuid id(int n) {
    Uuid::Bytes bytes{};
    bytes[15] = static_cast<std::uint8_t>(n);
    return Uuid(bytes);
}

class FakeLookup final : public KeptMeetingLookup {
public:
    std::set<Uuid> kept, protectedText, unreadable;
    bool isKeptOnDevice(const Uuid& meeting) const override {
        if (unreadable.count(meeting)) throw std::runtime_error("cannot read");
        return kept.count(meeting) > 0;
    }
    bool hasProtectedText(const Uuid& meeting) const override { return protectedText.count(meeting) > 0; }
};

std::vector<Uuid> refusedIDs(const std::function<void()>& work) {
    try {
        work();
    } catch (const MeetingIsKeptOnDevice& error) {
        return error.ids();
    }
    ADD_FAILURE() << "no refusal";
    return {};
}

TEST(CloudAIGate, ClearsUniqueMeetingsAndRefusesKeptProtectedAndUnreadable) {
    auto lookup = std::make_shared<FakeLookup>();
    const auto clearance = CloudAIGate::clear({id(1), id(2), id(1)}, lookup);
    EXPECT_EQ(clearance->meetingIDs(), (std::set<Uuid>{id(1), id(2)}));
    EXPECT_NO_THROW(clearance->checkStillCleared());

    lookup->kept = {id(1)};
    EXPECT_EQ(refusedIDs([&] { CloudAIGate::clear({id(1), id(2), id(1)}, lookup); }), std::vector<Uuid>{id(1)});
    EXPECT_EQ(refusedIDs([&] { CloudAIGate::clear({}, lookup); }), std::vector<Uuid>{});
    lookup->kept.clear();
    lookup->protectedText = {id(3)};
    lookup->unreadable = {id(4)};
    EXPECT_EQ(refusedIDs([&] { CloudAIGate::clear({id(4), id(2), id(3)}, lookup); }),
              (std::vector<Uuid>{id(4), id(3)}));
}

TEST(CloudAIGate, ClearExcludingKeptSplitsAndAnAllKeptClearanceRefusesItsFirstCheck) {
    auto lookup = std::make_shared<FakeLookup>();
    lookup->kept = {id(2)};
    lookup->unreadable = {id(3)};
    const auto result = CloudAIGate::clearExcludingKept({id(1), id(2), id(3), id(1)}, lookup);
    EXPECT_EQ(result.left, std::vector<Uuid>{id(1)});
    EXPECT_EQ(result.keptOut, (std::vector<Uuid>{id(2), id(3)}));
    EXPECT_TRUE(result.clearance->covers(id(1)));
    EXPECT_FALSE(result.clearance->covers(id(2)));

    lookup->kept = {id(1), id(2)};
    const auto allKept = CloudAIGate::clearExcludingKept({id(1), id(2)}, lookup);
    EXPECT_TRUE(allKept.left.empty());
    EXPECT_EQ(refusedIDs([&] { allKept.clearance->checkStillCleared(); }), std::vector<Uuid>{});
}

TEST(CloudAIGate, AMeetingBecomingKeptRevokesOnceAndRunsEachCancelActionOnce) {
    auto lookup = std::make_shared<FakeLookup>();
    const auto clearance = CloudAIGate::clear({id(9), id(5)}, lookup);
    const auto other = CloudAIGate::clear({id(6)}, lookup);
    std::atomic<int> cancelled{0};
    clearance->begin([&] { ++cancelled; });
    const auto second = clearance->begin([&] { ++cancelled; });
    clearance->end(second);
    clearance->begin([&] { ++cancelled; });

    int told = 0;
    const auto observer = OutboundRevocations::observe([&](const Uuid&) { ++told; });
    CloudAIGate::meetingBecameKept(id(5));
    CloudAIGate::meetingBecameKept(id(5));
    OutboundRevocations::stopObserving(observer);

    EXPECT_EQ(cancelled.load(), 2);
    EXPECT_EQ(told, 2);
    EXPECT_TRUE(clearance->isRevoked());
    EXPECT_FALSE(other->isRevoked());
    // The refusal lists every covered meeting, sorted by its text.
    EXPECT_EQ(refusedIDs([&] { clearance->checkStillCleared(); }), (std::vector<Uuid>{id(5), id(9)}));
    bool ran = false;
    EXPECT_THROW(clearance->begin([&] { ran = true; }), MeetingIsKeptOnDevice);
    EXPECT_FALSE(ran);
}

TEST(CloudAIGate, FreedClearancesLeaveTheRegistry) {
    auto lookup = std::make_shared<FakeLookup>();
    const auto before = CloudAIGate::liveClearanceCount();
    { const auto clearance = CloudAIGate::clear({id(7)}, lookup); EXPECT_EQ(CloudAIGate::liveClearanceCount(), before + 1); }
    EXPECT_EQ(CloudAIGate::liveClearanceCount(), before);
}

TEST(CloudAIRequestStopper, FiredBeforeArmingCancelsAtArming) {
    CloudAIRequestStopper stopper;
    stopper.fire();
    int cancelled = 0;
    stopper.arm([&] { ++cancelled; });
    EXPECT_EQ(cancelled, 1);
    CloudAIRequestStopper armedFirst;
    armedFirst.arm([&] { ++cancelled; });
    EXPECT_EQ(cancelled, 1);
    armedFirst.fire();
    EXPECT_EQ(cancelled, 2);
}

TEST(CloudAIClearance, NoContentPassesAndHidesEveryMeetingLinkLabel) {
    const auto clearance = CloudAIClearance::noContent();
    EXPECT_NO_THROW(clearance->checkStillCleared());
    const std::string link = "See [Budget review](lumivane://meeting/" + id(1).uuidString() + ") and [web](https://x.test)";
    EXPECT_EQ(clearance->scrub(link),
              "See [A meeting](lumivane://meeting/" + id(1).uuidString() + ") and [web](https://x.test)");

    auto lookup = std::make_shared<FakeLookup>();
    lookup->kept = {id(2)};
    const auto cleared = CloudAIGate::clear({id(1)}, lookup);
    const std::string two = "[One](lumivane://meeting/" + id(1).uuidString() + ") [Two](lumivane://meeting/" +
                            id(2).uuidString() + ")";
    EXPECT_EQ(cleared->scrub(two), "[One](lumivane://meeting/" + id(1).uuidString() +
                                       ") [A meeting](lumivane://meeting/" + id(2).uuidString() + ")");
}

TEST(KeepOnDeviceSwitch, MarkingKeptSavesThenRevokesAndAnotherMeetingsFolderWritesNothing) {
    testing::TestEnvironment environment;
    ArtifactStore store(environment.libraryRoot() / "Meetings");
    MeetingMetadata meeting(Uuid::random(), "Budget", Instant::fromSecondsSince1970(1'767'225'600), std::nullopt,
                            MeetingStatus::ready, "general", MeetingCaptureMode::conversation);
    const auto artifacts = store.createMeeting(meeting);

    class Library final : public KeptMeetingLookup {
    public:
        Library(ArtifactStore store, MeetingArtifacts artifacts) : store_(std::move(store)), artifacts_(std::move(artifacts)) {}
        bool isKeptOnDevice(const Uuid&) const override { return store_.loadMetadata(artifacts_).keepOnDevice; }
    private:
        ArtifactStore store_;
        MeetingArtifacts artifacts_;
    };
    const auto library = std::make_shared<Library>(store, artifacts);
    const auto clearance = CloudAIGate::clear({meeting.id}, library);
    int cancelled = 0;
    clearance->begin([&] { ++cancelled; });

    EXPECT_EQ(KeepOnDeviceSwitch::set(true, Uuid::random(), artifacts, store), std::nullopt);
    EXPECT_FALSE(store.loadMetadata(artifacts).keepOnDevice);
    EXPECT_FALSE(clearance->isRevoked());

    const auto saved = KeepOnDeviceSwitch::set(true, meeting.id, artifacts, store);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->keepOnDevice);
    EXPECT_TRUE(store.loadMetadata(artifacts).keepOnDevice);
    EXPECT_TRUE(clearance->isRevoked());
    EXPECT_EQ(cancelled, 1);
    EXPECT_THROW(CloudAIGate::clear({meeting.id}, library), MeetingIsKeptOnDevice);

    KeepOnDeviceSwitch::set(false, meeting.id, artifacts, store);
    EXPECT_FALSE(store.loadMetadata(artifacts).keepOnDevice);
    EXPECT_NO_THROW(CloudAIGate::clear({meeting.id}, library));
}

} // namespace
} // namespace lumivane
