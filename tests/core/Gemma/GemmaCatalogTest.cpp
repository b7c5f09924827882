#include "FakeGemmaEngine.h"

#include "core/Gemma/GemmaCatalog.h"
#include "core/Gemma/GemmaModelSlot.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace lumivane::testing {
namespace {

const std::string digest(64, 'a');

GemmaCatalogConfiguration configured() {
    GemmaCatalogConfiguration configuration;
    configuration.e4b = {5000000000ULL, digest};
    configuration.e2b = {3000000000ULL, digest};
    return configuration;
}

TEST(GemmaCatalog, GigabytesRoundHalfUpToOneDecimal)
{
    EXPECT_EQ(GemmaCatalog::gigabytes(1049999999), "1.0 GB");
    EXPECT_EQ(GemmaCatalog::gigabytes(1050000000), "1.1 GB");
    EXPECT_EQ(GemmaCatalog::gigabytes(0), "0.0 GB");
    EXPECT_EQ(GemmaCatalog::gigabytes(2494000000), "2.5 GB");
}

TEST(GemmaCatalog, PinsAddressTheConfiguredHostAtThePinnedRevision)
{
    auto configuration = configured();
    configuration.host = "models.example";
    const auto pin = GemmaCatalog::e4b(configuration);
    EXPECT_EQ(pin.url, "https://models.example/google/gemma-4-E4B-it-qat-q4_0-gguf/resolve/"
                       "4b4a2c1d584be7264f87aac328a1bc739ce81b6c/gemma-4-E4B_q4_0-it.gguf");
    EXPECT_EQ(pin.modelCardURL, "https://models.example/google/gemma-4-E4B-it-qat-q4_0-gguf/blob/"
                                "4b4a2c1d584be7264f87aac328a1bc739ce81b6c/README.md");
    EXPECT_EQ(pin.minimumMemoryBytes, 11811160064ULL);
    EXPECT_TRUE(pin.offered);
    EXPECT_FALSE(GemmaCatalog::e2b(configuration).offered);
    EXPECT_EQ(GemmaCatalog::e2b(configuration).minimumMemoryBytes, 8589934592ULL);
}

TEST(GemmaCatalog, APinWithoutAPublishedDigestIsNeverOffered)
{
    EXPECT_FALSE(GemmaCatalog::e4b(GemmaCatalogConfiguration{}).offered);
}

TEST(GemmaCatalog, ConfigurationFileGivesHostSizeAndDigest)
{
    TestEnvironment environment;
    const auto file = environment.home() / "gemma-catalog.json";
    std::ofstream(file) << R"({"host":"mirror.example","models":{"gemma-4-e4b":{"bytes":123,"sha256":")" << digest
                        << R"("},"gemma-4-e2b":{"bytes":5,"sha256":"NOT-HEX"}}})";
    const auto configuration = GemmaCatalogConfiguration::read(file);
    EXPECT_EQ(configuration.host, "mirror.example");
    EXPECT_EQ(configuration.e4b, (GemmaCatalogConfiguration::Published{123, digest}));
    EXPECT_EQ(configuration.e2b, GemmaCatalogConfiguration::Published{});
    EXPECT_EQ(GemmaCatalogConfiguration::read(environment.home() / "missing.json"), GemmaCatalogConfiguration{});
}

TEST(GemmaCatalog, LooksUpPinsAndFooters)
{
    EXPECT_EQ(GemmaCatalog::model("gemma-4-e2b")->fullName, "Gemma 4 E2B");
    EXPECT_FALSE(GemmaCatalog::model("gemma-5").has_value());
    EXPECT_EQ(GemmaCatalog::footerIn("it"), "Written on-device with Gemma");
    EXPECT_EQ(GemmaCatalog::footerIn("de"), "Auf dem Ger\u00e4t mit Gemma geschrieben");
}

TEST(GemmaOffer, NeedsTheLibraryAndEnoughInstalledMemory)
{
    const auto pin = GemmaCatalog::e4b(configured());
    EXPECT_FALSE(GemmaOffer::offered(pin, {8ULL << 30, true, true}));
    EXPECT_TRUE(GemmaOffer::offered(pin, {16ULL << 30, true, true}));
    EXPECT_FALSE(GemmaOffer::offered(pin, {64ULL << 30, true, false}));
}

TEST(GemmaSystem, ProbesMemoryAndDisk)
{
    TestEnvironment environment;
    EXPECT_GT(GemmaSystem::availableMemoryBytes().value_or(0), 0u);
    EXPECT_GT(GemmaSystem::freeDiskBytes(environment.home() / "not" / "yet" / "there"), 0u);
    EXPECT_GE(GemmaSystem::activeProcessorCount(), 1);
}

struct SlotFixture : ::testing::Test {
    GemmaModelPin pin = GemmaCatalog::e4b(configured());
    bool ready = true;
    std::optional<std::uint64_t> memory;
    double now = 1000;
    int loads = 0;
    std::shared_ptr<FakeGemmaEngine> engine = std::make_shared<FakeGemmaEngine>();
    GemmaModelSlot slot{"/models/model.gguf",
                        pin,
                        [this](const std::filesystem::path&) -> std::shared_ptr<GemmaEngine> {
                            ++loads;
                            return engine;
                        },
                        [this] { return ready; },
                        [this] { return memory; },
                        [this] { return Instant::fromSecondsSince1970(now); }};

    GemmaFailureKind failureOfWith() {
        try {
            slot.with([](Gemma&) { return 0; });
        } catch (const GemmaFailure& failure) {
            return failure.kind();
        }
        ADD_FAILURE() << "no failure";
        return GemmaFailureKind::engine;
    }
};

TEST_F(SlotFixture, TheMemoryGateAppliesToLoadsOnly)
{
    const auto needed = pin.bytes + GemmaCatalog::loadHeadroomBytes;
    memory = needed - 1;
    EXPECT_EQ(failureOfWith(), GemmaFailureKind::memory);
    EXPECT_EQ(slot.lastMemoryRefusal(), (GemmaMemoryShortfall{needed - 1, needed}));
    EXPECT_EQ(slot.lastMemoryRefusal()->logFields(),
              "freeBytes=" + std::to_string(needed - 1) + " neededBytes=" + std::to_string(needed));
    EXPECT_FALSE(slot.memoryAllowsStart());

    memory = needed;
    EXPECT_EQ(slot.with([](Gemma& gemma) { return gemma.window(); }), 32768);
    EXPECT_FALSE(slot.lastMemoryRefusal().has_value());

    memory = 0;  // a loaded model is never gated
    EXPECT_NO_THROW(slot.with([](Gemma&) { return 0; }));
    EXPECT_TRUE(slot.memoryAllowsStart());
    EXPECT_FALSE(slot.memoryAllowsRound());
    EXPECT_EQ(loads, 1);
}

TEST_F(SlotFixture, AProbeThatAnswersNothingNeverRefusesAndAFileNotReadyIsALoadFailure)
{
    ready = false;
    EXPECT_EQ(failureOfWith(), GemmaFailureKind::load);
    ready = true;
    memory.reset();
    EXPECT_NO_THROW(slot.with([](Gemma&) { return 0; }));
    EXPECT_TRUE(slot.isLoaded());
}

TEST_F(SlotFixture, RunsNeverOverlap)
{
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    auto run = [&] {
        for (int i = 0; i < 20; ++i) {
            slot.with([&](Gemma&) {
                most = std::max(most.load(), ++inside);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                --inside;
                return 0;
            });
        }
    };
    std::thread a(run), b(run);
    a.join();
    b.join();
    EXPECT_EQ(most.load(), 1);
}

TEST_F(SlotFixture, UnloadsWhenIdleUnusedOrAsked)
{
    slot.with([](Gemma&) { return 0; });
    slot.hold();
    slot.unloadIfIdle();
    EXPECT_TRUE(slot.isLoaded());
    EXPECT_FALSE(slot.unloadIfUnused(600));
    slot.release();
    slot.release();
    EXPECT_EQ(slot.holdCount(), 0);

    now += 599;
    EXPECT_FALSE(slot.unloadIfUnused(600));
    now += 1;
    EXPECT_TRUE(slot.unloadIfUnused(600));
    EXPECT_FALSE(slot.isLoaded());
    EXPECT_TRUE(slot.unloadIfUnused(600));

    slot.with([](Gemma&) { return 0; });
    slot.unloadIfIdle();
    EXPECT_FALSE(slot.isLoaded());
}

TEST_F(SlotFixture, AnUnusedModelStaysWhileARunHoldsIt)
{
    slot.with([](Gemma&) { return 0; });
    std::atomic<bool> started{false}, finish{false};
    std::thread runner([&] {
        slot.with([&](Gemma&) {
            started = true;
            while (!finish) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 0;
        });
    });
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    now += 10000;
    EXPECT_FALSE(slot.unloadIfUnused(600));
    slot.abortRunning();
    EXPECT_EQ(engine->aborts.load(), 1);
    finish = true;
    runner.join();
    EXPECT_TRUE(slot.isLoaded());
}

TEST_F(SlotFixture, WarmRefusalsBelongToOneMeeting)
{
    const auto a = Uuid::random();
    const auto b = Uuid::random();
    slot.noteWarmRefusal("notReady", a);
    slot.clearWarmRefusal(b);
    EXPECT_EQ(slot.warmRefusal(a), "notReady");
    EXPECT_FALSE(slot.warmRefusal(b).has_value());
    slot.clearWarmRefusal(a);
    EXPECT_FALSE(slot.warmRefusal(a).has_value());
}

} // namespace
} // namespace lumivane::testing
