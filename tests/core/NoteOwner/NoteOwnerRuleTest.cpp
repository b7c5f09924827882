#include "core/NoteOwner/NoteOwnerRule.h"

#include <gtest/gtest.h>

#include <limits>

namespace lumivane {
namespace {

using namespace NoteOwnerRule;
using S = NoteChannelState::State;

constexpr int64_t now = 1'700'000'000'000;
const std::string channel = "monthly-dozu";

NoteDeviceEntry device(std::string id, int64_t usedAt, bool sends = true,
                       std::optional<NoteChannelState> state = std::nullopt)
{
    NoteDeviceEntry entry{std::move(id), "mac", usedAt, usedAt, {}, {}};
    if (sends) {
        entry.sends.push_back(channel);
    }
    if (state) {
        entry.notes.emplace(channel, *state);
    }
    return entry;
}

NoteChannelState state(S kind, std::string period, int64_t fireAt, std::optional<std::string> to = std::nullopt)
{
    return {std::move(period), fireAt, kind, std::move(to)};
}

const NoteSlot slot("2026-12", now + 1000);

TEST(NoteOwnerRule, StampsUseAfterEveryOtherDevice)
{
    EXPECT_EQ(use("me", "mac", now, {}), (std::pair<int64_t, int64_t>{now, now}));
    EXPECT_EQ(use("me", "mac", now, {device("b", now + 5000)}), (std::pair<int64_t, int64_t>{now + 5001, now}));
    EXPECT_EQ(use("me", "mac", now, {device("b", now + 2 * skewMillis)}), (std::pair<int64_t, int64_t>{now, now}));

    auto mine = device("me", now - 9 * 60'000);
    EXPECT_EQ(use("me", "mac", now, {mine, device("b", now - 3'600'000)}), std::nullopt);
    mine.usedAt = now - refreshMillis;
    EXPECT_EQ(use("me", "mac", now, {mine}), (std::pair<int64_t, int64_t>{now, std::max(now, mine.writtenAt + 1)}));
    mine.usedAt = now - 60'000;
    EXPECT_TRUE(use("me", "iphone", now, {mine})) << "another kind forces a stamp";

    auto hostile = device("me", std::numeric_limits<int64_t>::min());
    hostile.writtenAt = std::numeric_limits<int64_t>::max();
    EXPECT_TRUE(use("me", "mac", now, {hostile, device("b", std::numeric_limits<int64_t>::min())}));
}

TEST(NoteOwnerRule, PicksTheLatestUseThenTheSmallerId)
{
    EXPECT_EQ(best({{"a", 5}, {"A", 5}, {"b", 4}}), "A");
    EXPECT_EQ(best({}), std::nullopt);
    EXPECT_EQ(millis(Instant::fromSecondsSince1970(-0.0005)), -1);
    EXPECT_TRUE(syncCounts(true, true, now - quietMillis, now));
    EXPECT_FALSE(syncCounts(true, true, now - quietMillis - 1, now));
    EXPECT_FALSE(syncCounts(true, false, now, now));
}

TEST(NoteOwnerRule, WithoutSyncEveryDeviceSpeaksForItself)
{
    EXPECT_EQ(decide("me", false, now, channel, slot, {}), (Decision{Answer::thisDevice, std::nullopt}));
    EXPECT_EQ(decide("me", false, now, channel, std::nullopt, {}), (Decision{std::nullopt, std::nullopt}));
}

TEST(NoteOwnerRule, KeepsOnlyAFiredClaimWithoutASlot)
{
    const auto fired = device("me", now, true, state(S::offers, "2026-11", now - 1, "b"));
    EXPECT_EQ(decide("me", true, now, channel, std::nullopt, {fired}), (Decision{std::nullopt, state(S::holds, "2026-11", now - 1)}));
    const auto wanting = device("me", now, true, state(S::wants, "2026-11", now - 1));
    EXPECT_EQ(decide("me", true, now, channel, std::nullopt, {wanting}), (Decision{std::nullopt, std::nullopt}));
    const auto pending = device("me", now, true, state(S::holds, "2026-12", now + 5));
    EXPECT_EQ(decide("me", true, now, channel, std::nullopt, {pending}), (Decision{std::nullopt, std::nullopt}));
}

TEST(NoteOwnerRule, TheLaterUsedSenderPosts)
{
    const std::vector devices{device("a", now - 10), device("b", now - 20)};
    EXPECT_EQ(decide("a", true, now, channel, slot, devices), (Decision{Answer::library, state(S::holds, "2026-12", now + 1000)}));
    EXPECT_EQ(decide("b", true, now, channel, slot, devices), (Decision{std::nullopt, std::nullopt}));

    const std::vector quiet{device("a", now - quietMillis - 1), device("b", now - 20)};
    EXPECT_EQ(decide("b", true, now, channel, slot, quiet).send, Answer::library) << "a is not live";
    const std::vector justLive{device("a", now - quietMillis), device("b", now - quietMillis - 5)};
    EXPECT_EQ(decide("b", true, now, channel, slot, justLive).send, std::nullopt);
}

TEST(NoteOwnerRule, HandsASlotOverToTheOwner)
{
    const auto holderClaim = state(S::holds, "2026-12", now + 1000);
    // The owner (b, used later) sees a's pending claim and asks for the slot.
    std::vector devices{device("a", now - 100, true, holderClaim), device("b", now - 10)};
    EXPECT_EQ(decide("b", true, now, channel, slot, devices), (Decision{std::nullopt, state(S::wants, "2026-12", now + 1000)}));
    // a still posts and offers the slot to b.
    devices[1].notes.emplace(channel, state(S::wants, "2026-12", now + 1000));
    EXPECT_EQ(decide("a", true, now, channel, slot, devices),
              (Decision{Answer::library, state(S::offers, "2026-12", now + 1000, "b")}));
    // b takes the offer.
    devices[0].notes[channel] = state(S::offers, "2026-12", now + 1000, "b");
    EXPECT_EQ(decide("b", true, now, channel, slot, devices), (Decision{Answer::library, holderClaim}));
    // a sees b's pending claim with a later use stamp and drops its own.
    devices[1].notes[channel] = holderClaim;
    EXPECT_EQ(decide("a", true, now, channel, slot, devices), (Decision{std::nullopt, std::nullopt}));
}

TEST(NoteOwnerRule, AFiredSlotStaysWithItsHolderAndANewPeriodIsANewSlot)
{
    const std::vector fired{device("a", now - 100, true, state(S::holds, "2026-12", now - 5)), device("b", now - 10)};
    EXPECT_EQ(decide("b", true, now, channel, slot, fired), (Decision{std::nullopt, std::nullopt}));

    const std::vector old{device("a", now - 100, true, state(S::holds, "2026-11", now + 5000)), device("b", now - 10)};
    EXPECT_EQ(decide("b", true, now, channel, slot, old), (Decision{Answer::library, state(S::holds, "2026-12", now + 1000)}));
}

} // namespace
} // namespace lumivane
