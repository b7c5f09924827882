#include "KeepOnDeviceTestSupport.h"

#include "core/KeepOnDevice/FolderKeepRule.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using testing::meetingID;

struct Answers : FolderRuleLookup {
    std::map<Uuid, bool> folders;
    bool keepsMeetings(const Uuid& id) const override {
        const auto found = folders.find(id);
        if (found == folders.end()) throw FolderRuleError(FolderRuleError::Kind::folderNotFound);
        return found->second;
    }
};

const Uuid keeping = meetingID(100), open = meetingID(101), unknown = meetingID(102);

MeetingMetadata meeting(int n, std::optional<Uuid> folder, bool kept = false) {
    MeetingMetadata made;
    made.id = meetingID(n);
    made.folderID = folder;
    made.keepOnDevice = kept;
    return made;
}

TEST(FolderKeepRuleTest, FilingKeepsButNeverReleases) {
    Answers answers;
    answers.folders = {{keeping, true}, {open, false}};
    auto same = meeting(1, keeping);
    EXPECT_FALSE(FolderKeepRule::file(same, keeping, &answers));
    EXPECT_FALSE(same.keepOnDevice);
    auto kept = meeting(2, open, true);
    EXPECT_FALSE(FolderKeepRule::file(kept, keeping, &answers));
    EXPECT_EQ(kept.folderID, keeping);
    auto out = meeting(3, keeping, true);
    EXPECT_FALSE(FolderKeepRule::file(out, std::nullopt, &answers));
    EXPECT_FALSE(out.folderID);
    EXPECT_TRUE(out.keepOnDevice);
    auto noCatalog = meeting(4, std::nullopt);
    const NoCatalogFolderRuleLookup none;
    EXPECT_TRUE(FolderKeepRule::file(noCatalog, open, &none));
    auto plain = meeting(5, std::nullopt);
    EXPECT_FALSE(FolderKeepRule::file(plain, open, &answers));
    EXPECT_FALSE(plain.keepOnDevice);
    auto missing = meeting(6, std::nullopt);
    EXPECT_TRUE(FolderKeepRule::file(missing, unknown, &answers));

    EXPECT_TRUE(FolderKeepRule::newMeetingIsKept(true, std::nullopt, &answers));
    EXPECT_FALSE(FolderKeepRule::newMeetingIsKept(false, std::nullopt, &answers));
    EXPECT_TRUE(FolderKeepRule::newMeetingIsKept(false, keeping, &answers));
    EXPECT_TRUE(FolderKeepRule::takesRule(open, nullptr));
}

TEST(FolderKeepRuleTest, ListsTheMeetingsToKeep) {
    EXPECT_EQ(FolderKeepRule::meetingsToKeepAll(keeping, {meeting(3, keeping), meeting(1, keeping, true),
                                                          meeting(2, open), meeting(4, keeping)}),
              (std::vector<Uuid>{meetingID(3), meetingID(4)}));
    Answers answers;
    answers.folders = {{keeping, true}, {open, false}};
    const std::vector<FolderKeepRule::FiledMeeting> changed{
        {meetingID(9), keeping, false}, {meetingID(2), keeping, false}, {meetingID(3), keeping, false},
        {meetingID(4), open, false},    {meetingID(5), keeping, true},  {meetingID(6), std::nullopt, false}};
    const std::map<Uuid, std::optional<Uuid>> previous{{meetingID(3), keeping}, {meetingID(2), std::nullopt}};
    EXPECT_EQ(FolderKeepRule::meetingsFiledIntoKeptFolders(changed, previous, &answers),
              (std::vector<Uuid>{meetingID(2), meetingID(9)}));
}

} // namespace
} // namespace lumivane

#include "support/TestEnvironment.h"

namespace lumivane {
namespace {

TEST(CatalogFolderRuleLookupTest, ReadsTheCatalogEachTime) {
    testing::TestEnvironment environment;
    const MeetingFolderStore store(environment.libraryRoot() / "folders.json");
    const CatalogFolderRuleLookup lookup(store);
    EXPECT_THROW(lookup.keepsMeetings(keeping), FolderRuleError);
    auto missing = meeting(1, std::nullopt);
    EXPECT_TRUE(FolderKeepRule::file(missing, keeping, &lookup));

    const std::vector<MeetingFolder> folders{MeetingFolder(open, "Open", Instant::fromSecondsSince1970(1e9)),
                                             MeetingFolder(keeping, "Clients", Instant::fromSecondsSince1970(1e9)),
                                             MeetingFolder(unknown, "Other", Instant::fromSecondsSince1970(1e9))};
    const auto changed = FolderKeepRule::settingRule(true, keeping, folders);
    ASSERT_TRUE(changed);
    EXPECT_TRUE((*changed)[1].keepOnDevice);
    EXPECT_FALSE((*changed)[0].keepOnDevice);
    EXPECT_FALSE(FolderKeepRule::settingRule(true, meetingID(555), folders));
    store.saveFolders(*changed);
    EXPECT_TRUE(lookup.keepsMeetings(keeping));
    EXPECT_FALSE(lookup.keepsMeetings(open));

    EXPECT_THROW(CatalogFolderRuleLookup(MeetingFolderStore(environment.libraryRoot() / "")).keepsMeetings(keeping),
                 MeetingFolderStoreError);
}

} // namespace
} // namespace lumivane
