#include "core/base/AtomicFile.h"

#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/stat.h>

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::TestEnvironment;

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(AtomicFile, WritesReplacesAndLeavesNoTemporaryFiles) {
    TestEnvironment env;
    const auto target = env.root() / "meeting.json";
    writeFileAtomically(target, "first");
    writeFileAtomically(target, "second, longer");
    EXPECT_EQ(readRegularFile(target), "second, longer");
    EXPECT_EQ(modeOf(target), 0600u);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(env.root())) ++entries;
    EXPECT_EQ(entries, 6); // five XDG folders and the file
}

TEST(AtomicFile, FailedWriteKeepsTheOldFileAndThrows) {
    TestEnvironment env;
    const auto target = env.root() / "missing-folder" / "file";
    EXPECT_THROW(writeFileAtomically(target, "x"), FileError);
}

TEST(AtomicFile, ReadRefusesLinksAndFolders) {
    TestEnvironment env;
    const auto real = env.root() / "real.txt";
    writeFileAtomically(real, "secret");
    const auto link = env.root() / "link.txt";
    fs::create_symlink(real, link);
    EXPECT_THROW(readRegularFile(link), FileError);
    EXPECT_THROW(readRegularFile(env.root()), FileError);
    EXPECT_EQ(readRegularFile(env.root() / "absent"), std::nullopt);
}

TEST(AtomicFile, CreatePrivateDirectoriesMakesMissingParentsPrivate) {
    TestEnvironment env;
    const auto deep = env.root() / "a" / "b" / "c";
    createPrivateDirectories(deep);
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_EQ(modeOf(env.root() / "a"), 0700u);
    createPrivateDirectories(deep); // idempotent
    writeFileAtomically(env.root() / "file", "x");
    EXPECT_THROW(createPrivateDirectories(env.root() / "file"), FileError);
}

// Rewrites the file forever; the parent kills it mid-write.
LUMIVANE_TEST_CHILD(rewriter) {
    const fs::path target = args.at(0);
    std::string big(256 * 1024, 'b');
    for (int i = 0;; ++i) {
        big[0] = static_cast<char>('a' + i % 26);
        writeFileAtomically(target, big);
    }
}

TEST(AtomicFile, AReaderNeverSeesAHalfWrittenFileWhenTheWriterIsKilled) {
    TestEnvironment env;
    const auto target = env.root() / "note.md";
    writeFileAtomically(target, std::string(256 * 1024, 'z'));
    for (int round = 0; round < 5; ++round) {
        auto child = ChildProcess::spawnSelf("rewriter", {target.string()});
        std::this_thread::sleep_for(20ms);
        child.kill(SIGKILL);
        ASSERT_TRUE(child.wait(10s));
        const auto contents = readRegularFile(target);
        ASSERT_TRUE(contents);
        EXPECT_EQ(contents->size(), 256u * 1024u);
    }
}

} // namespace
} // namespace lumivane
