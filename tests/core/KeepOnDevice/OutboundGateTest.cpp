#include "KeepOnDeviceTestSupport.h"

#include "core/KeepOnDevice/OutboundGate.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using testing::FakeKeptLookup;
using testing::meetingID;

const Uuid A = meetingID(1), B = meetingID(2), C = meetingID(3), X = meetingID(99);

std::shared_ptr<FakeKeptLookup> library(std::set<Uuid> kept = {}, std::set<Uuid> protectedText = {}) {
    auto lookup = std::make_shared<FakeKeptLookup>();
    lookup->known = {A, B, C};
    lookup->kept = std::move(kept);
    lookup->protectedText = std::move(protectedText);
    return lookup;
}

MeetingIsKeptOnDevice refusal(OutboundExit exit, std::vector<Uuid> ids, std::shared_ptr<FakeKeptLookup> lookup,
                              bool confirmed = false, bool allowed = false) {
    try {
        OutboundGate::clear(exit, ids, lookup, confirmed, allowed);
    } catch (const MeetingIsKeptOnDevice& error) {
        return error;
    }
    ADD_FAILURE() << "the gate let the request pass";
    return MeetingIsKeptOnDevice({}, false);
}

TEST(OutboundGateTest, ExitsAndRules) {
    EXPECT_EQ(outbound_exit::allCases().size(), 11u);
    EXPECT_EQ(outbound_exit::fromRaw("linkedFolder"), OutboundExit::linkedFolder);
    EXPECT_FALSE(outbound_exit::fromRaw("LinkedFolder"));
    EXPECT_EQ(outbound_exit::keptRule(OutboundExit::webhook), KeptRule::never);
    EXPECT_EQ(outbound_exit::keptRule(OutboundExit::backup), KeptRule::onlyWhenAllowed);
    EXPECT_EQ(outbound_exit::keptRule(OutboundExit::emailDraft), KeptRule::askFirst);
}

TEST(OutboundGateTest, ClearFollowsEachExitsRule) {
    const auto plain = OutboundGate::clear(OutboundExit::shareLink, {A, A, B}, library(), false, false);
    EXPECT_EQ(plain.meetingIDs, (std::set<Uuid>{A, B}));
    EXPECT_FALSE(plain.includesKeptMeetings);

    auto error = refusal(OutboundExit::emailDraft, {A}, library({A}));
    EXPECT_EQ(error.ids(), std::vector<Uuid>{A});
    EXPECT_TRUE(error.canAskFirst());
    EXPECT_EQ(error.errorDescription(), "This meeting is kept on this computer.");
    EXPECT_TRUE(OutboundGate::clear(OutboundExit::emailDraft, {A}, library({A}), true, false).includesKeptMeetings);

    EXPECT_FALSE(refusal(OutboundExit::webhook, {A}, library({A}), true, true).canAskFirst());
    EXPECT_FALSE(refusal(OutboundExit::mcp, {A}, library({A}), true, false).canAskFirst());
    EXPECT_TRUE(OutboundGate::clear(OutboundExit::mcp, {A}, library({A}), false, true).includesKeptMeetings);

    error = refusal(OutboundExit::copyLink, {A, B}, library({B}, {A}), true);
    EXPECT_EQ(error.ids(), std::vector<Uuid>{A});
    EXPECT_FALSE(error.canAskFirst());

    const auto backup = OutboundGate::clear(OutboundExit::backup, {A}, library({}, {A}), false, false);
    EXPECT_FALSE(backup.includesKeptMeetings);

    error = refusal(OutboundExit::shareLink, {X}, library());
    EXPECT_EQ(error.ids(), std::vector<Uuid>{X});
    EXPECT_FALSE(error.canAskFirst());

    EXPECT_TRUE(OutboundGate::clear(OutboundExit::crashReport, {}, library(), false, false).meetingIDs.empty());
    EXPECT_EQ(refusal(OutboundExit::feedback, {A, B}, library({A, B})).errorDescription(),
              "These meetings are kept on this computer.");
}

TEST(OutboundGateTest, ClearExcludingKeptLeavesMeetingsOut) {
    auto result = OutboundGate::clearExcludingKept(OutboundExit::mcp, {A, B, C}, library({}, {B}), true);
    EXPECT_EQ(result.left, (std::vector<Uuid>{A, C}));
    EXPECT_EQ(result.keptOut, std::vector<Uuid>{B});
    EXPECT_TRUE(result.clearance.includesKeptMeetings);

    result = OutboundGate::clearExcludingKept(OutboundExit::shareLink, {A, B, C}, library({C}, {A}), true);
    EXPECT_EQ(result.left, std::vector<Uuid>{B});
    EXPECT_EQ(result.keptOut, (std::vector<Uuid>{A, C}));
    EXPECT_FALSE(result.clearance.includesKeptMeetings);

    result = OutboundGate::clearExcludingKept(OutboundExit::backup, {A, B}, library({B}, {A}), false);
    EXPECT_EQ(result.left, std::vector<Uuid>{A});
    EXPECT_EQ(result.keptOut, std::vector<Uuid>{B});
}

TEST(OutboundGateTest, ClearancesCompareWithoutTheirLookupAndScrubKeptLinks) {
    const auto first = OutboundGate::clear(OutboundExit::copyPrompt, {A}, library(), false, false);
    const auto second = OutboundGate::clear(OutboundExit::copyPrompt, {A}, library(), false, false);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first.covers(A));
    EXPECT_FALSE(first.covers(B));

    const auto clearance = OutboundGate::clear(OutboundExit::copyPrompt, {A}, library({B}), false, false);
    EXPECT_EQ(clearance.scrub("no links here"), "no links here");
    const std::string text = "See [Board](lumivane://meeting/" + A.uuidString() + ") and [Secret plan](lumivane://meeting/" +
                             B.uuidString() + ") and [Site](https://example.com) and [Odd](lumivane://meeting/zzz)";
    EXPECT_EQ(clearance.scrub(text), "See [Board](lumivane://meeting/" + A.uuidString() +
                                         ") and [A meeting](lumivane://meeting/" + B.uuidString() +
                                         ") and [Site](https://example.com) and [A meeting](lumivane://meeting/zzz)");
}

TEST(OutboundGateTest, KeptOutLineAndRevocations) {
    EXPECT_FALSE(KeptOutLine::text(0, KeepDevice::mac));
    EXPECT_EQ(KeptOutLine::text(3, KeepDevice::mac), "3 meetings kept on this computer were left out.");

    OutboundRevocations::meetingBecameKept(A);
    std::vector<Uuid> told;
    const auto token = OutboundRevocations::observe([&](const Uuid& id) { told.push_back(id); });
    OutboundRevocations::meetingBecameKept(A);
    OutboundRevocations::stopObserving(token);
    OutboundRevocations::meetingBecameKept(B);
    OutboundRevocations::stopObserving(token);
    EXPECT_EQ(told, std::vector<Uuid>{A});
}

} // namespace
} // namespace lumivane
