#include "FakeGemmaEngine.h"

#include "core/Gemma/GemmaWarmSession.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace lumivane::testing {
namespace {

using Fed = GemmaWarmSession::Fed;
using Kind = Fed::Kind;

struct WarmFixture : ::testing::Test {
    GemmaModelPin pin = [] {
        GemmaModelPin p;
        p.bytes = 1000;
        p.sha256 = std::string(64, 'a');
        p.offered = true;
        p.minimumMemoryBytes = 1;
        return p;
    }();
    GemmaDevice device{64ULL << 30, true, true};
    std::atomic<bool> ready{true};
    std::optional<std::uint64_t> memory;
    std::atomic<double> now{1000};
    std::shared_ptr<FakeGemmaEngine> engine = std::make_shared<FakeGemmaEngine>();
    std::shared_ptr<GemmaModelSlot> slot = std::make_shared<GemmaModelSlot>(
        "/models/model.gguf", pin, [this](const std::filesystem::path&) -> std::shared_ptr<GemmaEngine> { return engine; },
        [this] { return ready.load(); }, [this] { return memory; },
        [this] { return Instant::fromSecondsSince1970(now.load()); });

    std::shared_ptr<GemmaWarmSession> start() {
        auto started = GemmaWarmSession::tryStart(slot, GemmaNoteLength::shorter, pin, device, 2);
        return std::get<std::shared_ptr<GemmaWarmSession>>(started);
    }
    static std::function<std::string()> head(std::string text) {
        return [text] { return text; };
    }
};

TEST(GemmaWarmSessionRules, ThreadsAndDueTimes)
{
    EXPECT_EQ(GemmaWarmSession::warmThreads(4), 1);
    EXPECT_EQ(GemmaWarmSession::warmThreads(8), 2);
    EXPECT_EQ(GemmaWarmSession::warmThreads(12), 3);
    EXPECT_EQ(GemmaWarmSession::warmThreads(24), 4);
    EXPECT_EQ(GemmaWarmSession::nextDue(100000, 10000), 160000);
    EXPECT_EQ(GemmaWarmSession::nextDue(100000, 45000), 190000);
}

TEST_F(WarmFixture, StartIsRefusedWhenNotOfferedNotReadyOrShortOfMemory)
{
    device.engineBuiltIn = false;
    EXPECT_EQ(std::get<GemmaWarmSession::Refusal>(GemmaWarmSession::tryStart(slot, GemmaNoteLength::shorter, pin, device, 1)),
              GemmaWarmSession::Refusal::notOffered);
    device.engineBuiltIn = true;
    ready = false;
    memory = 0;
    EXPECT_EQ(std::get<GemmaWarmSession::Refusal>(GemmaWarmSession::tryStart(slot, GemmaNoteLength::shorter, pin, device, 1)),
              GemmaWarmSession::Refusal::notReady);
    ready = true;
    EXPECT_EQ(std::get<GemmaWarmSession::Refusal>(GemmaWarmSession::tryStart(slot, GemmaNoteLength::shorter, pin, device, 1)),
              GemmaWarmSession::Refusal::lowMemory);
    memory.reset();
    auto session = start();
    EXPECT_EQ(slot->holdCount(), 1);
    EXPECT_EQ(session->promptBudget(), 30204);
    session.reset();  // dropped without an end: the hold goes back
    EXPECT_EQ(slot->holdCount(), 0);
}

TEST_F(WarmFixture, RoundsReadWhenDueAndSkipWhenBehindOrSaving)
{
    auto session = start();
    const auto first = session->tick(60000, 0, false, head("Head one."));
    EXPECT_EQ(first.kind, Kind::read);
    EXPECT_EQ(engine->primed.size(), 1u);
    EXPECT_EQ(engine->threads, (std::vector<std::int64_t>{2, 0}));
    EXPECT_EQ(session->tick(119999, 99999, false, head("x")).kind, Kind::notYet);
    EXPECT_EQ(session->tick(120000, 30001, false, head("x")).kind, Kind::skippedBehind);
    EXPECT_EQ(session->tick(120000, 0, true, head("x")).kind, Kind::skippedBatterySaver);
    memory = GemmaCatalog::gibibyte - 1;
    EXPECT_EQ(session->tick(120000, 0, false, head("x")).kind, Kind::skippedLowMemory);
    memory.reset();
    const auto second = session->tick(120000, 30000, false, head("Head one. Head two."));
    EXPECT_EQ(second.kind, Kind::read);
    EXPECT_EQ(session->rounds(), 2);
    // The second read found the first head already primed.
    const auto opening = static_cast<std::int64_t>(engine->tokenize("<|turn>user\n", true, true).size());
    EXPECT_EQ(second.stats.reused, opening + static_cast<std::int64_t>(std::string("Head one.").size()));
}

TEST_F(WarmFixture, TheNoteAtStopReusesTheWarmHead)
{
    auto session = start();
    const std::string warmHead = "## Numbered transcript turns\n\n1. Me: One.\n";
    ASSERT_EQ(session->tick(60000, 0, false, head(warmHead)).kind, Kind::read);
    session->finish(true);
    EXPECT_TRUE(slot->isLoaded());
    GemmaCancel cancel;
    const auto written = slot->with([&](Gemma& gemma) {
        return gemma.write({warmHead + "2. Them: Two.\n", "## Meeting\n"}, 0, GemmaSampling::note(), cancel);
    });
    const auto opening = static_cast<std::int64_t>(engine->tokenize("<|turn>user\n", true, true).size());
    EXPECT_EQ(written.read.reused, opening + static_cast<std::int64_t>(warmHead.size()));
}

TEST_F(WarmFixture, CancelWindowAndFailureEndTheRounds)
{
    auto cancelled = start();
    cancelled->canceller()->cancel();
    EXPECT_EQ(cancelled->tick(60000, 0, false, head("x")).kind, Kind::stopped);
    EXPECT_EQ(cancelled->tick(999999, 0, false, head("x")).kind, Kind::stopped);

    // A head whose tokens exceed the window less the cap, the margin and the tail reserve primes nothing.
    const auto opening = static_cast<std::int64_t>(engine->tokenize("<|turn>user\n", true, true).size());
    engine->windowTokens = opening + 10 + 2500 + 64 + 2048;
    auto full = start();
    EXPECT_EQ(full->tick(60000, 0, false, head(std::string(11, 'x'))).kind, Kind::windowFull);
    EXPECT_TRUE(engine->primed.empty());
    EXPECT_EQ(full->tick(999999, 0, false, head("x")).kind, Kind::windowFull);

    engine->windowTokens = 32768;
    engine->failPrime = GemmaFailureKind::engine;
    auto failing = start();
    EXPECT_EQ(failing->tick(60000, 0, false, head("x")), (Fed{Kind::failed, {}, GemmaFailureKind::engine}));
    EXPECT_EQ(engine->clears.load(), 1);
    EXPECT_EQ(failing->tick(999999, 0, false, head("x")).kind, Kind::windowFull);
}

TEST_F(WarmFixture, TheFeedRoundsOnceAMinuteOfSettledTranscriptIsFinal)
{
    TestEnvironment environment;
    auto session = start();
    std::mutex seen;
    std::vector<Fed> observed;
    GemmaWarmFeed::Settings settings;
    settings.meeting.captureMode = MeetingCaptureMode::conversation;
    settings.lookEvery = 0.01;
    settings.lease = 0.05;
    settings.leaseLookEvery = 0.01;
    settings.observe = [&](const Fed& fed) {
        std::lock_guard lock(seen);
        observed.push_back(fed);
    };
    GemmaWarmFeed feed(session, slot, settings);
    TranscriptSegment line;
    line.startMilliseconds = 0;
    line.endMilliseconds = 3000;
    line.text = "We ship on Friday.";
    feed.lines({line, line});
    feed.progress(59999, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    {
        std::lock_guard lock(seen);
        EXPECT_TRUE(observed.empty());
    }
    feed.progress(60000, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::lock_guard lock(seen);
        if (!observed.empty()) break;
    }
    {
        std::lock_guard lock(seen);
        ASSERT_FALSE(observed.empty());
        EXPECT_EQ(observed.front().kind, Kind::read);
    }
    EXPECT_TRUE(slot->isLoaded());

    feed.end(GemmaWarmFeed::End::noteFollows);
    feed.end(GemmaWarmFeed::End::discard);  // the first end wins: the model stays for the note
    while (!feed.isOver() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(slot->holdCount(), 0);
    EXPECT_TRUE(slot->isLoaded());

    // Idle past the lease, the model is let go.
    now = now.load() + 1;
    while (slot->isLoaded() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(slot->isLoaded());
}

} // namespace
} // namespace lumivane::testing
