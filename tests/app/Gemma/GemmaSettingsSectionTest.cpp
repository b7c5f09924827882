#include "app/Gemma/GemmaSettingsSection.h"
#include "app/support/QtApp.h"

#include "core/concurrency/ManualMainExecutor.h"
#include "platform/defaults/InMemoryUserDefaults.h"

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

namespace lumivane::testing {
namespace {

// A host that answers once the test lets it, with one chunk of the file and then an error.
class GateTransport final : public GemmaRangeTransport {
public:
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    GemmaTransportResponse open(const std::string&, std::uint64_t, std::stop_token) override {
        struct Body final : GemmaByteStream {
            GateTransport& gate;
            bool sent = false;
            explicit Body(GateTransport& g) : gate(g) {}
            std::optional<std::string> next(std::stop_token stop) override {
                if (!sent) {
                    sent = true;
                    return std::string(1000, 'x');
                }
                std::unique_lock lock(gate.mutex);
                gate.changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate.released || stop.stop_requested(); });
                throw std::runtime_error("connection lost");
            }
        };
        GemmaTransportResponse response;
        response.body = std::make_unique<Body>(*this);
        return response;
    }
};

class GemmaSettingsSectionTest : public ::testing::Test {
protected:
    std::unique_ptr<GemmaController> controller(bool offered) {
        GemmaModelPin pin;
        pin.fileName = "model.gguf";
        pin.url = "https://models.example/model.gguf";
        pin.bytes = 2494000000ULL;
        pin.sha256 = std::string(64, 'a');
        pin.offered = true;
        pin.minimumMemoryBytes = 1;
        GemmaRuntime::Setup setup;
        setup.folder = folder;
        setup.model = pin;
        setup.transport = transport;
        setup.engineBuiltIn = offered;
        setup.loader = [](const std::filesystem::path&) -> std::shared_ptr<GemmaEngine> { return nullptr; };
        setup.defaults = std::make_shared<InMemoryUserDefaults>();
        setup.device = GemmaDevice{64ULL << 30, true, offered};
        setup.freeBytes = [] { return std::uint64_t{1} << 50; };
        return std::make_unique<GemmaController>(std::make_shared<GemmaRuntime>(std::move(setup)), main, nullptr);
    }

    static QStringList buttons(const QWidget& section) {
        QStringList titles;
        for (auto* button : section.findChildren<QPushButton*>()) titles << button->text();
        return titles;
    }

    TestEnvironment environment;
    std::filesystem::path folder = environment.home() / "models";
    ManualMainExecutor main;
    std::shared_ptr<GateTransport> transport = std::make_shared<GateTransport>();
};

TEST_F(GemmaSettingsSectionTest, ShowsEachStateWithItsLineAndButtons)
{
    qtApplication();
    auto gemma = controller(true);
    GemmaSettingsSection section(*gemma);
    section.show();
    EXPECT_TRUE(section.isVisible());
    EXPECT_EQ(section.statusLine()->text().toStdString(),
              "Gemma writes full notes on this computer, with no AI key. Your meetings never leave it. 2.5 GB download.");
    EXPECT_EQ(buttons(section), QStringList{"Download"});
    EXPECT_FALSE(section.progressBar()->isVisible());

    std::filesystem::create_directories(folder);
    std::ofstream(folder / "model.gguf.part") << std::string(1000, 'x');
    section.hide();
    section.show();  // showing refreshes from the disk
    EXPECT_EQ(section.statusLine()->text().toStdString(), "Stopped at 0.0 of 2.5 GB");
    EXPECT_EQ(buttons(section), (QStringList{"Resume", "Delete"}));

    section.findChildren<QPushButton*>().front()->click();  // Resume
    EXPECT_EQ(section.statusLine()->text().toStdString(), "Downloading, 0.0 of 2.5 GB");
    EXPECT_EQ(buttons(section), QStringList{"Cancel"});
    EXPECT_TRUE(section.progressBar()->isVisible());
    EXPECT_LE(section.progressBar()->value(), section.progressBar()->maximum());

    transport->release();
    ASSERT_TRUE(main.runUntil([&] { return !gemma->isDownloading(); }, std::chrono::seconds(20)));
    EXPECT_EQ(section.statusLine()->text().toStdString(), "The download could not reach Hugging Face. Try again.");
    EXPECT_EQ(section.statusLine()->property("notice").toString(), "error");
    EXPECT_EQ(buttons(section), QStringList{"Resume"});
    EXPECT_FALSE(section.progressBar()->isVisible());

    std::filesystem::rename(folder / "model.gguf.part", folder / "model.gguf");
    gemma->remove();
    ASSERT_TRUE(main.runUntil([&] { return buttons(section) == QStringList{"Download"}; }, std::chrono::seconds(20)));
    EXPECT_FALSE(std::filesystem::exists(folder / "model.gguf"));
}

TEST_F(GemmaSettingsSectionTest, AReadyModelOffersOnlyDelete)
{
    qtApplication();
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "model.gguf") << "x";
    auto gemma = controller(true);
    GemmaSettingsSection section(*gemma);
    section.show();
    EXPECT_EQ(section.statusLine()->text().toStdString(), "Gemma writes your notes on this computer.");
    EXPECT_EQ(buttons(section), QStringList{"Delete"});
}

TEST_F(GemmaSettingsSectionTest, NothingShowsWhenTheModelIsNotOffered)
{
    qtApplication();
    auto gemma = controller(false);
    QWidget window;
    auto* section = new GemmaSettingsSection(*gemma, &window);
    window.show();
    EXPECT_FALSE(section->isVisible());
}

} // namespace
} // namespace lumivane::testing
