#include "core/Gemma/GemmaController.h"
#include "core/base/SHA256.h"
#include "core/Gemma/GemmaSettingsWords.h"

#include "core/concurrency/ManualMainExecutor.h"
#include "platform/defaults/InMemoryUserDefaults.h"

#include "support/TestEnvironment.h"


#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

namespace lumivane::testing {
namespace {

using Phase = GemmaController::Phase;
using Kind = Phase::Kind;

// Serves the file from memory; can fail, stop short, or hold the body until released.
class ScriptedTransport final : public GemmaRangeTransport {
public:
    std::string content;
    std::optional<GemmaFetchError> failure;
    std::optional<std::size_t> shortAt;  // the body ends with an error after this many bytes
    bool hold = false;                   // the body waits after its first chunk until released
    std::mutex mutex;
    std::condition_variable changed;
    int opened = 0;

    void release() {
        std::lock_guard lock(mutex);
        hold = false;
        changed.notify_all();
    }

    GemmaTransportResponse open(const std::string&, std::uint64_t offset, std::stop_token stop) override {
        {
            std::lock_guard lock(mutex);
            ++opened;
        }
        if (failure) throw *failure;
        struct Body final : GemmaByteStream {
            ScriptedTransport& transport;
            std::string bytes;
            std::optional<std::size_t> shortAt;
            std::size_t sent = 0;
            Body(ScriptedTransport& t, std::string b, std::optional<std::size_t> s)
                : transport(t), bytes(std::move(b)), shortAt(s) {}
            std::optional<std::string> next(std::stop_token stop) override {
                std::unique_lock lock(transport.mutex);
                // Held after the first chunk, so a test can act in the middle of a download.
                transport.changed.wait_for(lock, std::chrono::seconds(10),
                                           [&] { return sent == 0 || !transport.hold || stop.stop_requested(); });
                if (shortAt && sent >= *shortAt) throw std::runtime_error("connection lost");
                if (sent >= bytes.size()) return std::nullopt;
                auto length = std::min<std::size_t>(4096, bytes.size() - sent);
                if (shortAt) length = std::min(length, *shortAt - sent);
                auto chunk = bytes.substr(sent, length);
                sent += length;
                return chunk;
            }
        };
        (void)stop;
        GemmaTransportResponse response;
        response.reply = offset > 0 ? GemmaFetchReply::partial : GemmaFetchReply::full;
        response.body = std::make_unique<Body>(*this, content.substr(offset), shortAt);
        return response;
    }
};

class GemmaControllerTest : public ::testing::Test {
protected:
    GemmaControllerTest() {
        transport->content = std::string(100000, 'm');
        pin.fileName = "model.gguf";
        pin.url = "https://models.example/google/repo/resolve/rev/model.gguf";
        pin.bytes = transport->content.size();
        pin.sha256 = sha256Hex(transport->content);
        pin.offered = true;
        pin.minimumMemoryBytes = 1;
    }

    std::shared_ptr<GemmaRuntime> makeRuntime(bool offered = true) {
        GemmaRuntime::Setup setup;
        setup.folder = environment.home() / "models";
        setup.model = pin;
        setup.transport = transport;
        setup.engineBuiltIn = offered;
        setup.loader = [](const std::filesystem::path&) -> std::shared_ptr<GemmaEngine> { return nullptr; };
        setup.defaults = defaults;
        setup.availableMemory = GemmaModelSlot::MemoryProbe([] { return std::optional<std::uint64_t>(); });
        setup.device = GemmaDevice{64ULL << 30, true, offered};
        setup.freeBytes = [] { return std::uint64_t{1} << 50; };
        return std::make_shared<GemmaRuntime>(std::move(setup));
    }

    std::unique_ptr<GemmaController> makeController(bool offered = true) {
        auto controller = std::make_unique<GemmaController>(
            makeRuntime(offered), main, [this](const std::string& line, const std::string& category) {
                logged.push_back(category + ": " + line);
            });
        controller->setOnChange([this, c = controller.get()] { phases.push_back(c->phase()); });
        return controller;
    }

    bool waitForEnd(GemmaController& controller) {
        return main.runUntil([&] { return !controller.isDownloading(); }, std::chrono::seconds(20));
    }

    TestEnvironment environment;
    ManualMainExecutor main;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    GemmaModelPin pin;
    std::vector<std::string> logged;
    std::vector<Phase> phases;
};

TEST_F(GemmaControllerTest, ADownloadRunsToReady)
{
    auto controller = makeController();
    EXPECT_EQ(controller->phase(), Phase::of(Kind::notDownloaded));
    controller->start();
    EXPECT_EQ(controller->phase(), Phase::of(Kind::downloading, 0));
    ASSERT_TRUE(waitForEnd(*controller));
    EXPECT_EQ(controller->phase(), Phase::of(Kind::ready));
    EXPECT_TRUE(logged.empty());
    EXPECT_TRUE(controller->runtime().downloads()->hasModelFile());
    EXPECT_TRUE(controller->runtime().slot()->isReady());

    controller->remove();
    ASSERT_TRUE(main.runUntil([&] { return controller->phase().kind == Kind::notDownloaded; }, std::chrono::seconds(20)));
    EXPECT_FALSE(std::filesystem::exists(controller->runtime().downloads()->modelURL()));
}

TEST_F(GemmaControllerTest, NotOfferedChangesNothing)
{
    auto controller = makeController(false);
    controller->start();
    EXPECT_EQ(controller->phase(), Phase::of(Kind::notDownloaded));
    EXPECT_FALSE(controller->isDownloading());
    EXPECT_EQ(transport->opened, 0);
}

TEST_F(GemmaControllerTest, FailuresBecomePhasesAndDiagnostics)
{
    struct Case {
        std::optional<GemmaFetchError> failure;
        std::optional<std::size_t> shortAt;
        bool wrongDigest;
        Phase expected;
        std::string line;
    };
    const std::vector<Case> cases = {
        {GemmaFetchError::unreachable(), std::nullopt, false, Phase::of(Kind::noConnection),
         "note-writing: Gemma download stopped, kind: unreachable"},
        {GemmaFetchError::status(500), std::nullopt, false, Phase::of(Kind::failed),
         "note-writing: Gemma download stopped, kind: status 500"},
        {std::nullopt, std::nullopt, true, Phase::of(Kind::checkFailed), "note-writing: Gemma download stopped, kind: mismatch"},
        {std::nullopt, 40000, false, Phase::of(Kind::noConnection), "note-writing: Gemma download stopped, kind: unreachable"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(environment.home() / "models");
        logged.clear();
        transport->failure = c.failure;
        transport->shortAt = c.shortAt;
        pin.sha256 = c.wrongDigest ? std::string(64, '0') : sha256Hex(transport->content);
        auto controller = makeController();
        controller->start();
        ASSERT_TRUE(waitForEnd(*controller));
        EXPECT_EQ(controller->phase(), c.expected) << c.line;
        EXPECT_EQ(logged, std::vector<std::string>{c.line});
    }
    // The failure lives in memory only: a later start of the application shows what is on disk.
    auto restarted = makeController();
    EXPECT_EQ(restarted->phase(), Phase::of(Kind::stopped, 40000));
}

TEST_F(GemmaControllerTest, CancelLeavesTheBytesOnDiskWithoutALogLine)
{
    transport->shortAt = std::nullopt;
    transport->hold = true;
    auto controller = makeController();
    controller->start();
    controller->start();  // a second start while one runs does nothing
    ASSERT_TRUE(main.runUntil([&] { return controller->runtime().downloads()->status().bytes > 0; },
                              std::chrono::seconds(20)));
    controller->cancel();
    transport->release();
    ASSERT_TRUE(waitForEnd(*controller));
    EXPECT_EQ(transport->opened, 1);
    EXPECT_TRUE(logged.empty());
    EXPECT_EQ(controller->phase().kind, Kind::stopped);
    EXPECT_GT(controller->phase().bytes, 0u);
    EXPECT_EQ(controller->runtime().downloads()->status().kind, GemmaDownloadStatus::Kind::stopped);
}

TEST_F(GemmaControllerTest, TheNoteLengthFollowsTheSettingWhenTheNoteIsWritten)
{
    auto runtime = makeRuntime();
    EXPECT_EQ(runtime->provider()->length(), GemmaNoteLength::shorter);
    defaults->setBoolean(GemmaRuntime::detailedKey, true);
    EXPECT_EQ(runtime->provider()->length(), GemmaNoteLength::detailed);
}

TEST(GemmaSettingsWords, WritesSizesAndStatusLines)
{
    EXPECT_EQ(GemmaSettingsWords::number(2494000000, "en"), "2.5");
    EXPECT_EQ(GemmaSettingsWords::number(2449999999, "en"), "2.4");
    EXPECT_EQ(GemmaSettingsWords::number(0, "en"), "0.0");
    EXPECT_EQ(GemmaSettingsWords::number(2494000000, "de"), "2,5");
    EXPECT_EQ(GemmaSettingsWords::size(2494000000), "2.5 GB");
    EXPECT_EQ(GemmaSettingsWords::line(Phase::of(Kind::downloading, 1000000000), 2494000000),
              "Downloading, 1.0 of 2.5 GB");
    EXPECT_EQ(GemmaSettingsWords::line(Phase::of(Kind::notDownloaded), 2494000000),
              "Gemma writes full notes on this computer, with no AI key. Your meetings never leave it. 2.5 GB download.");
    EXPECT_EQ(GemmaSettingsWords::line(Phase::of(Kind::notEnoughSpace), 2494000000),
              "Gemma needs 2.5 GB free. Free up some space, then try again.");
}

} // namespace
} // namespace lumivane::testing
