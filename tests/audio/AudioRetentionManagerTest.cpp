#include "audio/AudioRetentionManager.h"
#include "platform/trash/FakeTrash.h"
#include "platform/trash/SystemTrash.h"

#include "WaveFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using namespace lumivane::testing;
namespace fs = std::filesystem;

class AudioRetentionManagerTest : public ::testing::Test {
protected:
    TestEnvironment environment;
    fs::path meeting = environment.root() / "meeting";
    fs::path mic = meeting / "mic.wav";
    fs::path system = meeting / "system.wav";
    FakeTrash trash{environment.root() / "trash"};

    void SetUp() override {
        writeBytes(mic, "mic");
        writeBytes(system, "system");
    }

    AudioRetentionError::Case errorOf(AudioRetentionPolicy policy, const fs::path& m, const fs::path& s) {
        try {
            AudioRetentionManager::apply(policy, m, s, trash);
        } catch (const AudioRetentionError& error) {
            lastMessage = error.errorDescription();
            return error.kind();
        }
        ADD_FAILURE() << "no error";
        return AudioRetentionError::Case::channelsInDifferentDirectories;
    }
    std::string lastMessage;
};

TEST_F(AudioRetentionManagerTest, PolicyRawValues) {
    EXPECT_EQ(audioRetentionPolicyFromRaw("delete"), AudioRetentionPolicy::deleteAfterProcessing);
    EXPECT_EQ(audioRetentionPolicyFromRaw("forever"), AudioRetentionPolicy::forever);
    EXPECT_FALSE(audioRetentionPolicyFromRaw("Delete"));
    EXPECT_EQ(rawValue(AudioRetentionPolicy::deleteAfterProcessing), "delete");
}

TEST_F(AudioRetentionManagerTest, KeepingForeverExaminesNothing) {
    EXPECT_TRUE(AudioRetentionManager::apply(AudioRetentionPolicy::forever, "/nowhere/mic.wav", "/elsewhere/system.wav", trash)
                    .trashedItems.empty());
    EXPECT_EQ(trash.calls, 0);
}

TEST_F(AudioRetentionManagerTest, MovesEveryRawAudioItemInOrder) {
    writeBytes(meeting / ".mic.chunks" / "000000.wav", "c");
    writeBytes(meeting / ".system.chunks" / "000000.wav", "c");
    writeBytes(meeting / "mic.corrupt-A.WAV", "old");
    writeBytes(meeting / "system.corrupt-B.wav", "old");
    writeBytes(meeting / "mic.corrupt-C.txt", "kept");
    writeBytes(meeting / "mic.recovered-D.wav", "kept");
    writeBytes(meeting / "notes.md", "kept");
    const auto result = AudioRetentionManager::apply(AudioRetentionPolicy::deleteAfterProcessing, mic, system, trash);
    ASSERT_EQ(trash.trashedItems.size(), 6u);
    EXPECT_EQ(trash.trashedItems[0], mic);
    EXPECT_EQ(trash.trashedItems[1], system);
    EXPECT_EQ(trash.trashedItems[2], meeting / ".mic.chunks");
    EXPECT_EQ(trash.trashedItems[3], meeting / ".system.chunks");
    std::vector<std::string> rest{trash.trashedItems[4].filename(), trash.trashedItems[5].filename()};
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"mic.corrupt-A.WAV", "system.corrupt-B.wav"}));
    EXPECT_EQ(result.trashedItems.size(), 6u);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(meeting)) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"mic.corrupt-C.txt", "mic.recovered-D.wav", "notes.md"}));
}

TEST_F(AudioRetentionManagerTest, ChecksEverythingBeforeMovingAnything) {
    EXPECT_EQ(errorOf(AudioRetentionPolicy::deleteAfterProcessing, mic, environment.root() / "other" / "missing.wav"),
              AudioRetentionError::Case::channelsInDifferentDirectories);
    fs::remove(system);
    EXPECT_EQ(errorOf(AudioRetentionPolicy::deleteAfterProcessing, meeting / "gone.wav", system),
              AudioRetentionError::Case::missingRequiredChannels);
    EXPECT_EQ(lastMessage, "Raw audio retention was not changed because required channel files are missing: gone.wav, system.wav.");
    writeBytes(environment.root() / "real.wav", "x");
    fs::create_symlink(environment.root() / "real.wav", system);
    EXPECT_EQ(errorOf(AudioRetentionPolicy::deleteAfterProcessing, mic, system), AudioRetentionError::Case::symbolicLinkArtifact);
    EXPECT_EQ(lastMessage, "Refusing to move a symbolic-link audio artifact: " + system.string() + ".");
    EXPECT_EQ(trash.calls, 0);
    EXPECT_TRUE(fs::exists(mic));
}

TEST_F(AudioRetentionManagerTest, AFailedMoveRollsBackEverythingInReverse) {
    writeBytes(meeting / ".mic.chunks" / "000000.wav", "c");
    trash.failingCalls = {3};
    EXPECT_EQ(errorOf(AudioRetentionPolicy::deleteAfterProcessing, mic, system), AudioRetentionError::Case::trashFailedButRestored);
    EXPECT_EQ(lastMessage, "Moving raw audio to Trash failed, so Lumivane restored every item to its meeting folder. "
                           "The Trash refused " + (meeting / ".mic.chunks").string());
    EXPECT_EQ(readBytes(mic), "mic");
    EXPECT_EQ(readBytes(system), "system");
    EXPECT_TRUE(fs::exists(meeting / ".mic.chunks" / "000000.wav"));
}

TEST_F(AudioRetentionManagerTest, APartialRollbackNamesWhatWasLeftInTheTrash) {
    writeBytes(meeting / ".mic.chunks" / "000000.wav", "c");
    // The microphone file reappears before the rollback reaches it.
    struct Reappearing : FakeTrash {
        using FakeTrash::FakeTrash;
        fs::path mic;
        std::optional<fs::path> trashItem(const fs::path& item) override {
            auto result = FakeTrash::trashItem(item);
            if (calls == 2) writeBytes(mic, "new recording");
            return result;
        }
    } reappearing{environment.root() / "trash2"};
    reappearing.mic = mic;
    reappearing.failingCalls = {3};
    try {
        AudioRetentionManager::apply(AudioRetentionPolicy::deleteAfterProcessing, mic, system, reappearing);
        FAIL();
    } catch (const AudioRetentionError& error) {
        EXPECT_EQ(error.kind(), AudioRetentionError::Case::partialTrashFailure);
        ASSERT_EQ(error.paths().size(), 2u);
        ASSERT_EQ(error.restorationFailures().size(), 1u);
        EXPECT_EQ(error.restorationFailures()[0],
                  error.paths()[0].string() + " \u2192 " + mic.string() +
                      ": Lumivane would not overwrite an existing audio artifact while restoring it: " + mic.string() + ".");
        EXPECT_NE(error.errorDescription().find("Preserved Trash locations: " + error.paths()[0].string() + ", " +
                                                error.paths()[1].string() + "."),
                  std::string::npos);
        EXPECT_EQ(readBytes(error.paths()[0]), "mic");
    }
    EXPECT_EQ(readBytes(mic), "new recording");
    EXPECT_EQ(readBytes(system), "system");
}

TEST_F(AudioRetentionManagerTest, AnItemMovedWithoutALocationCannotComeBack) {
    trash.silentCalls = {2};
    try {
        AudioRetentionManager::apply(AudioRetentionPolicy::deleteAfterProcessing, mic, system, trash);
        FAIL();
    } catch (const AudioRetentionError& error) {
        // The first item comes back; the second is in the Trash, beyond reach.
        EXPECT_EQ(error.kind(), AudioRetentionError::Case::trashFailedButRestored);
        EXPECT_NE(error.errorDescription().find("The system moved system.wav but did not report its recoverable Trash location."),
                  std::string::npos);
    }
    EXPECT_TRUE(fs::exists(mic));
}

TEST_F(AudioRetentionManagerTest, WorksWithTheDesktopTrash) {
    SystemTrash desktop;
    const auto result = AudioRetentionManager::apply(AudioRetentionPolicy::deleteAfterProcessing, mic, system, desktop);
    ASSERT_EQ(result.trashedItems.size(), 2u);
    EXPECT_EQ(result.trashedItems[0], environment.dataHome() / "Trash" / "files" / "mic.wav");
    EXPECT_EQ(readBytes(result.trashedItems[1]), "system");
}

} // namespace
} // namespace lumivane
