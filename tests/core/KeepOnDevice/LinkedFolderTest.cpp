#include "KeepOnDeviceTestSupport.h"

#include "core/KeepOnDevice/LinkedFolderGate.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using testing::FakeKeptLookup;
using testing::TestEnvironment;
using testing::meetingID;

std::optional<bool> answer(bool value) {
    return value;
}

class LinkedFolderTest : public ::testing::Test {
protected:
    LinkedFolderClassifier classifier() const {
        LinkedFolderClassifier made;
        made.iCloudDriveRoots = {home / "Library" / "Mobile Documents"};
        made.fileProviderRoots = {home / "Library" / "CloudStorage"};
        for (const char* name : {"Dropbox", "Google Drive", "OneDrive", "Box"}) made.namedSyncRoots.push_back({home / name, name});
        made.isNetworkVolume = [this](const std::filesystem::path& path) -> std::optional<bool> {
            if (path.string().starts_with((environment.root() / "share").string())) return true;
            if (path.string().starts_with((environment.root() / "silent").string())) return std::nullopt;
            return false;
        };
        made.isSyncedByICloud = [](const std::filesystem::path&) { return answer(false); };
        return made;
    }
    std::filesystem::path folder(const std::filesystem::path& path) {
        std::filesystem::create_directories(path);
        return path;
    }

    TestEnvironment environment;
    std::filesystem::path home = environment.home();
};

TEST_F(LinkedFolderTest, ClassifiesByRootsVolumesAndFailsClosed) {
    const auto classify = [&](const std::filesystem::path& path) { return classifier().classify(path); };
    const auto cloud = [](CloudLocation location) { return LinkedFolderLocation::inCloud(std::move(location)); };
    const auto storage = home / "Library" / "CloudStorage";
    EXPECT_EQ(classify(folder(storage)), cloud(CloudLocation::unknown()));
    EXPECT_EQ(classify(folder(storage / "GoogleDrive-Personal" / "My Drive" / "Notes")), cloud(CloudLocation::provider("Google Drive")));
    EXPECT_EQ(classify(folder(storage / "Box-Box" / "Notes")), cloud(CloudLocation::provider("Box")));
    EXPECT_EQ(classify(folder(storage / "BoxSync" / "Notes")), cloud(CloudLocation::unknown()));
    EXPECT_EQ(classify(folder(storage / "ProtonDrive-Work")), cloud(CloudLocation::provider("Proton Drive")));
    EXPECT_EQ(classify(folder(home / "DROPBOX" / "Notes")), cloud(CloudLocation::provider("Dropbox")));
    EXPECT_EQ(classify(folder(home / "Dropbox (Old)" / "Notes")), LinkedFolderLocation::thisMac());
    EXPECT_EQ(classify(folder(home / "Library" / "Mobile Documents" / "com~app" / "x")), cloud(CloudLocation::provider("iCloud Drive")));
    std::filesystem::create_directories(home / "Dropbox" / "Team");
    std::filesystem::create_directory_symlink(home / "Dropbox" / "Team", home / "Shortcut");
    EXPECT_EQ(classify(home / "Shortcut"), cloud(CloudLocation::provider("Dropbox")));
    EXPECT_EQ(classify(home / "missing"), cloud(CloudLocation::unknown()));
    testing::writeFile(home / "file.txt", "x");
    EXPECT_EQ(classify(home / "file.txt"), cloud(CloudLocation::unknown()));
    EXPECT_EQ(classify(folder(environment.root() / "share" / "notes")), cloud(CloudLocation::networkDrive()));
    EXPECT_EQ(classify(folder(environment.root() / "silent" / "notes")), cloud(CloudLocation::unknown()));
    EXPECT_EQ(classify(folder(environment.root() / "disk" / "notes")), LinkedFolderLocation::thisMac());

    auto synced = classifier();
    synced.isSyncedByICloud = [&](const std::filesystem::path& path) { return answer(path == home / "Documents"); };
    EXPECT_EQ(synced.classify(folder(home / "Documents" / "Work")), cloud(CloudLocation::provider("iCloud Drive")));
}

TEST_F(LinkedFolderTest, PrivateVariantsAndPhrases) {
    LinkedFolderClassifier made;
    made.namedSyncRoots = {{"/var/folders/ab/Shared", "Box"}};
    made.isNetworkVolume = [](const std::filesystem::path&) { return answer(false); };
    made.isSyncedByICloud = [](const std::filesystem::path&) { return answer(false); };
    EXPECT_EQ(std::get<CloudLocation::Unknown>(LinkedFolderClassifier::providerKind("")), CloudLocation::Unknown{});
    EXPECT_EQ(CloudLocation::provider("OneDrive").becausePhrase(), "because this folder syncs to OneDrive.");
    EXPECT_EQ(CloudLocation::networkDrive().becausePhrase(), "because this folder is on a network drive.");
}

TEST(MountInfoTest, FileSystemOfTheLongestMountPrefix) {
    const std::string mountinfo =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 0:40 / /home/ann/share rw shared:20 - nfs4 server:/export rw\n"
        "41 22 0:41 / /home/ann/remote rw - fuse.sshfs ann@host:/ rw\n"
        "42 22 0:42 / /home/ann/My\\040Disk rw - btrfs /dev/sdb1 rw\n"
        "43 22 0:43 / /media/usb rw master:3 unbindable - vfat /dev/sdc1 rw\n";
    const std::pair<const char*, const char*> cases[] = {
        {"/home/ann/share/notes", "nfs4"}, {"/home/ann/shared", "ext4"},  {"/home/ann/remote", "fuse.sshfs"},
        {"/home/ann/My Disk/x", "btrfs"},  {"/media/usb/notes", "vfat"}, {"/", "ext4"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(LinkedFolderClassifier::fileSystemType(path, mountinfo), type) << path;
    EXPECT_FALSE(LinkedFolderClassifier::fileSystemType("/x", ""));
    EXPECT_TRUE(LinkedFolderClassifier::isNetworkFileSystemType("nfs4"));
    EXPECT_TRUE(LinkedFolderClassifier::isNetworkFileSystemType("cifs"));
    EXPECT_TRUE(LinkedFolderClassifier::isNetworkFileSystemType("fuse.sshfs"));
    EXPECT_FALSE(LinkedFolderClassifier::isNetworkFileSystemType("ext4"));
    EXPECT_FALSE(LinkedFolderClassifier::isNetworkFileSystemType("tmpfs"));
    // This machine's own temporary folder lies on a local volume with a definite answer.
    EXPECT_TRUE(LinkedFolderClassifier::volumeIsNetwork(std::filesystem::temp_directory_path()).has_value());
    EXPECT_EQ(LinkedFolderClassifier::itemIsSyncedByICloud("/"), false);
}

class LinkedFolderGateTest : public LinkedFolderTest {
protected:
    std::shared_ptr<FakeKeptLookup> library = [] {
        auto lookup = std::make_shared<FakeKeptLookup>();
        lookup->known = {meetingID(1), meetingID(2), meetingID(3)};
        lookup->kept = {meetingID(2)};
        lookup->protectedText = {meetingID(3)};
        return lookup;
    }();
    std::shared_ptr<NetworkRecorder> recorder = NetworkRecorder::make();

    KeptMeetingNotSavedToCloudFolder refusal(const Uuid& id, const std::filesystem::path& path, bool allowed = false) {
        try {
            LinkedFolderGate::clear(id, path, library, classifier(), allowed, *recorder);
        } catch (const KeptMeetingNotSavedToCloudFolder& error) {
            return error;
        }
        ADD_FAILURE() << "the gate let the meeting through";
        return KeptMeetingNotSavedToCloudFolder(id, CloudLocation::unknown());
    }
};

TEST_F(LinkedFolderGateTest, CloudWritesAreLoggedOnceWithinTheWindow) {
    const auto dropbox = folder(home / "Dropbox" / "Notes");
    const auto clearance = LinkedFolderGate::clear(meetingID(1), dropbox, library, classifier(), false, *recorder);
    EXPECT_EQ(clearance.location, LinkedFolderLocation::inCloud(CloudLocation::provider("Dropbox")));
    EXPECT_FALSE(clearance.includesKeptMeeting);
    LinkedFolderGate::clear(meetingID(1), dropbox, library, classifier(), false, *recorder);
    const auto entries = recorder->allEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].host, "Dropbox");
    EXPECT_EQ(entries[0].feature, NetworkFeature::cloudFolder);
    EXPECT_EQ(entries[0].meetingIDs, std::vector<Uuid>{meetingID(1)});

    EXPECT_TRUE(clearance.permits(meetingID(1), home / "Dropbox" / "x" / ".." / "Notes" / "."));
    EXPECT_FALSE(clearance.permits(meetingID(2), dropbox));
    EXPECT_FALSE(clearance.permits(meetingID(1), home / "dropbox" / "Notes"));
}

TEST_F(LinkedFolderGateTest, KeptMeetingsStayOffCloudsUnlessAllowed) {
    auto error = refusal(meetingID(2), folder(home / "Dropbox" / "Notes"));
    EXPECT_EQ(error.errorDescription(),
              "This meeting is kept on this computer, so it was not saved to this folder, because this folder syncs "
              "to Dropbox. Choose Save Them Here Too on the folder's page to allow it.");
    error = refusal(meetingID(2), folder(environment.root() / "share" / "n"));
    EXPECT_TRUE(error.errorDescription().ends_with(
        "because this folder is on a network drive. Choose Save Them Here Too on the folder's page to allow it."));
    error = refusal(meetingID(2), home / "missing");
    EXPECT_NE(error.errorDescription().find("because this folder syncs to the cloud."), std::string::npos);
    EXPECT_TRUE(recorder->allEntries().empty());

    const auto local = LinkedFolderGate::clear(meetingID(2), folder(home / "Notes"), library, classifier(), false, *recorder);
    EXPECT_TRUE(local.includesKeptMeeting);
    EXPECT_TRUE(local.outbound.includesKeptMeetings);
    EXPECT_TRUE(recorder->allEntries().empty());

    const auto allowed =
        LinkedFolderGate::clear(meetingID(2), folder(home / "OneDrive" / "n"), library, classifier(), true, *recorder);
    EXPECT_TRUE(allowed.includesKeptMeeting);
    ASSERT_EQ(recorder->allEntries().size(), 1u);
    EXPECT_EQ(recorder->allEntries()[0].host, "OneDrive");
}

TEST_F(LinkedFolderGateTest, ProtectedMeetingsNeverGoAndALocalRefusalSaysWhy) {
    const auto error = refusal(meetingID(3), folder(home / "Notes"));
    EXPECT_EQ(error.reason(), KeptMeetingNotSavedToCloudFolder::Reason::protectedText);
    EXPECT_EQ(error.errorDescription().find("syncs to the cloud"), std::string::npos);
    EXPECT_TRUE(recorder->allEntries().empty());
    EXPECT_EQ(LinkedFolderGate::allowKeptKey(meetingID(1)), "linkedFolder.saveKeptMeetingsHere." + meetingID(1).uuidString());
}

} // namespace
} // namespace lumivane
