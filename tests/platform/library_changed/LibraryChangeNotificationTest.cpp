#include "platform/library_changed/InMemoryLibraryChangeChannel.h"
#include "platform/library_changed/LibraryChangeNotification.h"
#include "platform/library_changed/SystemLibraryChangeChannel.h"

#include "core/base/AtomicFile.h"
#include "core/concurrency/ManualMainExecutor.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace lumivane {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::TestEnvironment;

// Posts each argument as one notice; "--as-nobody" first drops to another user before posting, and
// "--socket PATH" posts to that socket instead of the default one.
LUMIVANE_TEST_CHILD(post_notices) {
    std::size_t first = 0;
    std::filesystem::path socket = SystemLibraryChangeChannel::defaultSocketPath();
    if (first < args.size() && args[first] == "--as-nobody") {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 3;
        ++first;
    }
    if (first + 1 < args.size() && args[first] == "--socket") {
        socket = args[first + 1];
        first += 2;
    }
    SystemLibraryChangeChannel channel(socket);
    for (std::size_t i = first; i < args.size(); ++i) channel.post(args[i]);
    return 0;
}

TEST(LibraryChangeNotification, ReachesTheApplicationFromAnotherProcessOnTheMainExecutor) {
    TestEnvironment env;
    ManualMainExecutor main;
    SystemLibraryChangeChannel channel;
    std::vector<Uuid> changed;
    bool onMain = true;
    LibraryChangeObserver observer(channel, main, [&](const Uuid& id) {
        onMain = onMain && main.isCurrent();
        changed.push_back(id);
    });

    struct stat folder {};
    ASSERT_EQ(::stat(SystemLibraryChangeChannel::defaultSocketPath().parent_path().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700U);

    const auto id = Uuid::random();
    auto child = ChildProcess::spawnSelf("post_notices", {"not a meeting", "42", id.lowercased(), id.uuidString()});
    ASSERT_TRUE(child.wait(20s).value_or(testing::ExitStatus{}).succeeded());
    ASSERT_TRUE(main.runUntil([&] { return changed.size() >= 2; }, 20s));
    EXPECT_EQ(changed, (std::vector<Uuid>{id, id}));
    EXPECT_TRUE(onMain);
}

TEST(LibraryChangeNotification, DropsNoticesFromAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to post as another user";
    TestEnvironment env;
    // The other user must be able to reach the socket for the check to be the one that refuses it.
    ManualMainExecutor main;
    const auto socketPath = env.root() / "shared" / "notice.sock";
    createPrivateDirectories(socketPath.parent_path(), 0700);
    ::chmod(env.root().c_str(), 0755);
    ::chmod(socketPath.parent_path().c_str(), 0700);
    SystemLibraryChangeChannel channel(socketPath);
    std::vector<Uuid> changed;
    LibraryChangeObserver observer(channel, main, [&](const Uuid& id) { changed.push_back(id); });
    ::chmod(socketPath.c_str(), 0666);
    ::chmod(socketPath.parent_path().c_str(), 0711);

    const auto stranger = Uuid::random();
    const auto own = Uuid::random();
    auto other = ChildProcess::spawnSelf("post_notices", {"--as-nobody", "--socket", socketPath.string(), stranger.uuidString()});
    ASSERT_TRUE(other.wait(20s).value_or(testing::ExitStatus{}).succeeded());
    auto self = ChildProcess::spawnSelf("post_notices", {"--socket", socketPath.string(), own.uuidString()});
    ASSERT_TRUE(self.wait(20s).value_or(testing::ExitStatus{}).succeeded());
    ASSERT_TRUE(main.runUntil([&] { return !changed.empty(); }, 20s));
    main.runPending();
    EXPECT_EQ(changed, std::vector<Uuid>{own});
}

TEST(LibraryChangeNotification, RefusesToListenInAFolderOthersCanWrite) {
    TestEnvironment env;
    const auto folder = env.root() / "open";
    createPrivateDirectories(folder, 0700);
    ::chmod(folder.c_str(), 0777);
    SystemLibraryChangeChannel channel(folder / "notice.sock");
    EXPECT_THROW(channel.listen([](const std::string&) {}), FileError);
}

TEST(LibraryChangeNotification, PostWithoutAListenerIsQuiet) {
    TestEnvironment env;
    SystemLibraryChangeChannel channel;
    EXPECT_NO_THROW(LibraryChangeNotification::post(channel, Uuid::random()));
}

TEST(InMemoryLibraryChangeChannel, DeliversUntilTheListenerGoesAway) {
    InMemoryLibraryChangeChannel channel;
    ManualMainExecutor main;
    std::vector<Uuid> changed;
    const auto id = Uuid::random();
    {
        LibraryChangeObserver observer(channel, main, [&](const Uuid& meeting) { changed.push_back(meeting); });
        LibraryChangeNotification::post(channel, id);
        main.runPending();
    }
    LibraryChangeNotification::post(channel, id);
    main.runPending();
    EXPECT_EQ(changed, std::vector<Uuid>{id});
    EXPECT_EQ(channel.posted(), (std::vector<std::string>{id.uuidString(), id.uuidString()}));
}

} // namespace
} // namespace lumivane
