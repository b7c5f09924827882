#include "FakeGemmaEngine.h"

#include "core/Gemma/GemmaNoteProvider.h"
#include "core/Processing/ProcessingDiagnostics.h"
#include "core/concurrency/Cancellation.h"
#include "core/concurrency/SystemClock.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lumivane::testing {
namespace {

// A provider whose answers the test sets.
struct ScriptedProvider final : GemmaNoteProviding {
    bool ready = true;
    std::optional<std::string> reason;
    std::optional<std::string> refusal;
    std::function<std::optional<OnDeviceNoteResult>()> answer;
    bool isReady() const override { return ready; }
    std::optional<std::string> notReadyReason() const override { return reason; }
    std::optional<std::string> refusalContext(const Uuid&) const override { return refusal; }
    std::optional<OnDeviceNoteResult> write(const GemmaNoteRequest&, const GemmaNoteProgress&, const RunContext&) override {
        return answer();
    }
};

struct DecisionFixture : ::testing::Test {
    DecisionFixture() {
        ProcessingDiagnostics::setSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~DecisionFixture() override { ProcessingDiagnostics::setSink({}); }

    std::optional<OnDeviceNoteResult> attempt(std::shared_ptr<GemmaNoteProviding> provider) {
        return OnDeviceGemma::attempt(provider, request, {}, RunContext(SystemClock::shared()));
    }

    GemmaNoteRequest request{};
    std::vector<std::string> lines;
};

TEST_F(DecisionFixture, EveryDecisionButCancellationIsOneLine)
{
    const OnDeviceNoteResult note{"## Note", "Title", 0, "Written on-device with Gemma"};
    auto provider = std::make_shared<ScriptedProvider>();
    struct Case {
        std::function<void(ScriptedProvider&)> setUp;
        bool wrote;
        std::string line;
    };
    const std::vector<Case> cases = {
        {[&](ScriptedProvider& p) { p.answer = [&] { return std::optional(note); }; }, true, "Gemma writer at Stop: wrote the note"},
        {[](ScriptedProvider& p) { p.answer = [] { return std::optional<OnDeviceNoteResult>(); }; }, false,
         "Gemma writer at Stop: returned no note, using the next writer"},
        {[](ScriptedProvider& p) {
             p.answer = []() -> std::optional<OnDeviceNoteResult> { throw GemmaNoteError("nothingWritten"); };
         },
         false, "Gemma writer at Stop: failed, kind: nothingWritten, using the next writer"},
        {[](ScriptedProvider& p) {
             p.refusal = "memory gate refused a load: freeBytes=1 neededBytes=2";
             p.answer = []() -> std::optional<OnDeviceNoteResult> { throw GemmaFailure(GemmaFailureKind::memory); };
         },
         false,
         "Gemma writer at Stop: failed, kind: memory, using the next writer, memory gate refused a load: freeBytes=1 "
         "neededBytes=2"},
        {[](ScriptedProvider& p) {
             p.refusal.reset();
             p.answer = []() -> std::optional<OnDeviceNoteResult> { throw std::runtime_error("boom"); };
         },
         false, "Gemma writer at Stop: failed, kind: other, using the next writer"},
        {[](ScriptedProvider& p) { p.ready = false; }, false, "Gemma writer at Stop: not used, not ready, using the next writer"},
        {[](ScriptedProvider& p) { p.reason = "no model file"; }, false,
         "Gemma writer at Stop: not used, no model file, using the next writer"},
    };
    for (const auto& c : cases) {
        lines.clear();
        c.setUp(*provider);
        EXPECT_EQ(attempt(provider).has_value(), c.wrote) << c.line;
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
    }

    lines.clear();
    EXPECT_FALSE(attempt(nullptr).has_value());
    EXPECT_EQ(lines, std::vector<std::string>{"Gemma writer at Stop: not used, not offered on this computer, using the next writer"});

    lines.clear();
    provider->ready = true;
    provider->answer = []() -> std::optional<OnDeviceNoteResult> { throw CancellationError(); };
    EXPECT_THROW(attempt(provider), CancellationError);
    EXPECT_TRUE(lines.empty());
}

struct ProviderFixture : ::testing::Test {
    TestEnvironment environment;
    GemmaModelPin pin = [] {
        GemmaModelPin p;
        p.fileName = "model.gguf";
        p.url = "https://models.example/model.gguf";
        p.bytes = 10;
        p.sha256 = std::string(64, 'a');
        return p;
    }();
    std::optional<std::uint64_t> memory;
    std::shared_ptr<FakeGemmaEngine> engine = std::make_shared<FakeGemmaEngine>();
    std::shared_ptr<GemmaDownloads> downloads = std::make_shared<GemmaDownloads>(
        environment.home() / "models", pin, nullptr, [] { return std::uint64_t{0}; }, SystemClock::shared());
    std::shared_ptr<GemmaModelSlot> slot = std::make_shared<GemmaModelSlot>(
        downloads->modelURL(), pin, [this](const std::filesystem::path&) -> std::shared_ptr<GemmaEngine> { return engine; },
        [] { return true; }, [this] { return memory; });
    GemmaNoteProvider provider;

    ProviderFixture() {
        provider.isOffered = [] { return true; };
        provider.downloads = downloads;
        provider.slot = slot;
        provider.length = [] { return GemmaNoteLength::shorter; };
        provider.footer = [] { return std::string("Footer"); };
        std::filesystem::create_directories(downloads->directory());
    }
    void modelFile(std::size_t size) { std::ofstream(downloads->modelURL()) << std::string(size, 'g'); }
};

TEST_F(ProviderFixture, ReadyMeansOfferedWithAFileOfThePinnedSize)
{
    EXPECT_EQ(provider.notReadyReason(), "no model file");
    modelFile(9);
    EXPECT_FALSE(provider.isReady());
    EXPECT_EQ(provider.notReadyReason(), "no model file");
    modelFile(10);
    EXPECT_TRUE(provider.isReady());
    EXPECT_FALSE(provider.notReadyReason().has_value());
    provider.isOffered = [] { return false; };
    EXPECT_EQ(provider.notReadyReason(), "not offered on this computer");
}

TEST_F(ProviderFixture, RefusalContextPutsTheWarmRefusalFirst)
{
    const auto meeting = Uuid::random();
    EXPECT_FALSE(provider.refusalContext(meeting).has_value());
    slot->noteWarmRefusal("notReady", meeting);
    memory = 5;
    EXPECT_THROW(slot->with([](Gemma&) { return 0; }), GemmaFailure);
    EXPECT_EQ(provider.refusalContext(meeting),
              "warm session refused at start: notReady, memory gate refused a load: freeBytes=5 neededBytes=" +
                  std::to_string(10 + GemmaCatalog::loadHeadroomBytes));
}

TEST_F(ProviderFixture, WriteShortAnswersCleanlyAndLetsTheModelGo)
{
    const RunContext context(SystemClock::shared());
    EXPECT_FALSE(provider.writeShort("Title?", 24, context).has_value());
    modelFile(10);
    engine->script = {std::string("<think>hmm</think>"), std::string(" Launch review \n")};
    EXPECT_EQ(provider.writeShort("Title?", 24, context), "Launch review");
    EXPECT_EQ(engine->samplers.back(), GemmaSampling::greedy());
    EXPECT_FALSE(slot->isLoaded());

    memory = 0;
    try {
        provider.writeShort("Title?", 24, context);
        FAIL() << "no error";
    } catch (const GemmaNoteError& error) {
        EXPECT_EQ(error.text(), "memory");
    }

    memory.reset();
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(provider.writeShort("Title?", 24, RunContext(SystemClock::shared(), stop.get_token())), CancellationError);
}

} // namespace
} // namespace lumivane::testing
