#include "app/ModelNotifier.h"

#include "app/Model/LumivaneAppModel.h"
#include "app/support/QtApp.h"
#include "app/support/QtMainExecutor.h"
#include "core/concurrency/FakeClock.h"
#include "platform/defaults/InMemoryUserDefaults.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace lumivane {
namespace {

bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(ModelNotifierTest, ABurstOfWritesIsOneChangeOnTheNextTurn) {
    auto& app = testing::qtApplication();
    testing::TestEnvironment environment;
    (void)app;
    auto& main = QtMainExecutor::shared();
    InMemoryUserDefaults defaults;
    FakeClock clock;
    AppModelServices services;
    services.main = &main;
    services.defaults = &defaults;
    services.clock = &clock;
    services.isTestProcess = true;
    auto model = LumivaneAppModel::make(
        {ArtifactStore(environment.libraryRoot() / "meetings"), std::nullopt, false}, std::move(services));

    ModelNotifier notifier(model->objectWillChange());
    int changes = 0;
    QObject::connect(&notifier, &ModelNotifier::changed, [&] { ++changes; });
    model->searchQuery.set("a");
    model->phase.set(RecordingPhase::preparing());
    model->selectedMeetingID.set(Uuid::random());
    EXPECT_EQ(changes, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1);

    model->searchQuery.set("b");
    EXPECT_TRUE(waitFor([&] { return changes == 2; }));
}

TEST(ModelNotifierTest, TheBusyCheckWaitsForTheQtMainThread) {
    auto& app = testing::qtApplication();
    testing::TestEnvironment environment;
    (void)app;
    auto& main = QtMainExecutor::shared();
    InMemoryUserDefaults defaults;
    AppModelServices services;
    services.main = &main;
    services.defaults = &defaults;
    services.isTestProcess = true;
    auto model = LumivaneAppModel::make(
        {ArtifactStore(environment.libraryRoot() / "meetings"), std::nullopt, false}, std::move(services));
    const Uuid transcribing = Uuid::random();
    model->processingMeetingID.set(transcribing);

    const auto check = LumivaneAppModel::syncBusyCheck(model);
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = check(transcribing) ? 1 : 0; });
    EXPECT_TRUE(waitFor([&] { return answer.load() != -1; }));
    worker.join();
    EXPECT_EQ(answer.load(), 1);
}

} // namespace
} // namespace lumivane
