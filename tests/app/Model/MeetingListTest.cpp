#include "ModelFixture.h"

#include <unicode/locid.h>

namespace lumivane::testing {
namespace {

class MeetingListTest : public ModelTest {};

TEST_F(MeetingListTest, AMissingOrEmptyLibraryListsNothing) {
    EXPECT_TRUE(LumivaneAppModel::loadMeetings(library(), std::nullopt).empty());
    std::filesystem::create_directories(meetingsDirectory());
    EXPECT_TRUE(LumivaneAppModel::loadMeetings(library(), std::nullopt).empty());
}

TEST_F(MeetingListTest, LaterStartsComeFirstAndEqualStartsGoByIdentifierText) {
    const Instant nine = Instant::fromSecondsSince1970(1'767'258'000);
    const Instant ten = nine + 3600;
    const auto early = saveMeeting("Nine", nine);
    const auto first =
        saveMeeting("Ten A", ten, MeetingStatus::ready, Uuid::parse("11111111-0000-4000-8000-000000000000"));
    const auto second =
        saveMeeting("Ten B", ten, MeetingStatus::ready, Uuid::parse("AAAAAAAA-0000-4000-8000-000000000000"));
    // Things in the meetings folder that are not meetings do not stop the others.
    writeFile(meetingsDirectory() / "notes.txt", "hello");
    std::filesystem::create_directories(meetingsDirectory() / ".hidden");
    std::filesystem::create_directories(meetingsDirectory() / "20260101-000000-empty");

    const auto list = LumivaneAppModel::loadMeetings(library(), std::nullopt);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id(), first.id());
    EXPECT_EQ(list[1].id(), second.id());
    EXPECT_EQ(list[2].id(), early.id());
}

TEST_F(MeetingListTest, ALeftoverPausedMeetingWithAudioIsRepairedOnDisk) {
    const Instant start = Instant::fromSecondsSince1970(1'767'258'000);
    const auto item = saveMeeting("Crashed", start, MeetingStatus::paused);
    writeCaptureFile(item.artifacts.microphoneAudio(), 30);
    writeCaptureFile(item.artifacts.systemAudio(), 42);

    const auto list = LumivaneAppModel::loadMeetings(library(), std::nullopt);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].metadata.status, MeetingStatus::captured);
    EXPECT_EQ(list[0].metadata.endedAt, start + 42);
    const auto onDisk = library().loadMetadata(item.artifacts);
    EXPECT_EQ(onDisk.status, MeetingStatus::captured);
    EXPECT_EQ(onDisk.endedAt, start + 42);
}

TEST_F(MeetingListTest, ShortAudioAndTheMeetingBeingRecordedAreLeftAsTheyAre) {
    const Instant start = Instant::fromSecondsSince1970(1'767'258'000);
    const auto tooShort = saveMeeting("Short", start, MeetingStatus::paused);
    writeCaptureFile(tooShort.artifacts.microphoneAudio(), 0.2);
    writeCaptureFile(tooShort.artifacts.systemAudio(), 0.2);
    const auto active = saveMeeting("Live", start + 10, MeetingStatus::recording);
    writeCaptureFile(active.artifacts.microphoneAudio(), 5);
    writeCaptureFile(active.artifacts.systemAudio(), 5);

    const auto list = LumivaneAppModel::loadMeetings(library(), active.id());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].metadata.status, MeetingStatus::recording);
    EXPECT_EQ(list[1].metadata.status, MeetingStatus::paused);
    EXPECT_EQ(library().loadMetadata(tooShort.artifacts).status, MeetingStatus::paused);
    EXPECT_EQ(library().loadMetadata(active.artifacts).status, MeetingStatus::recording);
}

TEST_F(MeetingListTest, FoldersGoByNameRegardlessOfCaseThenByCreation) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    auto folder = [](std::string name, double created) {
        MeetingFolder f;
        f.id = Uuid::random();
        f.name = std::move(name);
        f.createdAt = Instant::fromSecondsSince1970(created);
        return f;
    };
    const auto sorted =
        LumivaneAppModel::sortedFolders({folder("Beta", 1), folder("alpha", 5), folder("Alpha", 2)});
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].name, "Alpha");
    EXPECT_EQ(sorted[1].name, "alpha");
    EXPECT_EQ(sorted[2].name, "Beta");
}

TEST_F(MeetingListTest, ScopesAndTheSelectedMeetingReadTheList) {
    const Instant start = Instant::fromSecondsSince1970(1'767'258'000);
    const Uuid folderID = Uuid::random();
    MeetingMetadata filed(Uuid::random(), "Filed", start, start + 60, MeetingStatus::ready, "general",
                          MeetingCaptureMode::conversation, folderID);
    library().createMeeting(filed);
    MeetingMetadata stray(Uuid::random(), "Stray", start + 1, start + 60, MeetingStatus::ready, "general",
                          MeetingCaptureMode::conversation, Uuid::random());
    library().createMeeting(stray);
    const auto loose = saveMeeting("Loose", start + 2);
    MeetingFolder folder;
    folder.id = folderID;
    folder.name = "Team";

    auto model = makeModel({library(), std::nullopt, false});
    model->folders.set({folder});
    EXPECT_EQ(model->meetingsIn(LibraryScope::all()).size(), 3u);
    ASSERT_EQ(model->meetingsIn(LibraryScope::folder(folderID)).size(), 1u);
    EXPECT_EQ(model->meetingsIn(LibraryScope::folder(folderID))[0].id(), filed.id);
    EXPECT_EQ(model->meetingsIn(LibraryScope::unfiled()).size(), 2u);

    model->selectedMeetingID.set(loose.id());
    ASSERT_TRUE(model->selectedMeeting());
    EXPECT_EQ(model->selectedMeeting()->metadata.title, "Loose");
    model->selectedMeetingID.set(Uuid::random());
    EXPECT_FALSE(model->selectedMeeting());
}

} // namespace
} // namespace lumivane::testing

namespace lumivane::testing {
namespace {

class MeetingReadsTest : public ModelTest {};

TEST_F(MeetingReadsTest, TypedNotesAreReadOnlyFromARegularFileOfAnOpenRecord) {
    auto model = makeModel({library(), std::nullopt, false});
    const auto plain = saveMeeting("Plain", clock.now());
    EXPECT_EQ(model->rawNotesText(plain), std::string());

    writeFile(plain.artifacts.rawNotes(), "- ship it\n");
    EXPECT_EQ(model->rawNotesText(plain), "- ship it\n");

    writeFile(plain.artifacts.rawNotes(), std::string("bad \xff\xfe bytes"));
    EXPECT_FALSE(model->rawNotesText(plain));

    // A link planted in the meeting folder never hands its target on.
    const auto linked = saveMeeting("Linked", clock.now() + 1);
    writeFile(environment.home() / "secrets.txt", "private key");
    std::filesystem::create_symlink(environment.home() / "secrets.txt", linked.artifacts.rawNotes());
    EXPECT_EQ(model->rawNotesText(linked), std::string());

    auto protectedItem = plain;
    protectedItem.metadata.requirements = {"sealed-folder/1"};
    EXPECT_FALSE(model->rawNotesText(protectedItem));
}

TEST_F(MeetingReadsTest, AnOpenDocumentWinsOverTheFile) {
    const auto meeting = saveMeeting("Open", clock.now());
    writeFile(meeting.artifacts.rawNotes(), "saved");
    auto s = services();
    struct OpenDocuments : NoteDocumentStore {
        Uuid id;
        std::optional<std::string> openDocumentMarkdown(const Uuid& asked) const override {
            if (asked == id)
                return std::string("saved and edited");
            return std::nullopt;
        }
    };
    s.makeNoteDocumentStore = [id = meeting.id()](std::optional<ArtifactStore>) {
        auto documents = std::make_unique<OpenDocuments>();
        documents->id = id;
        return documents;
    };
    auto model = makeModel({library(), std::nullopt, false}, std::move(s));
    EXPECT_EQ(model->rawNotesText(meeting), "saved and edited");
}

TEST_F(MeetingReadsTest, ANotificationOpensOnlyAMeetingOfTheLibrary) {
    const auto meeting = saveMeeting("Standup", clock.now());
    auto model = makeModel({library(), std::nullopt, false});
    EXPECT_FALSE(model->openMeetingFromNotification(Uuid::random()));
    EXPECT_FALSE(model->selectedMeetingID());
    EXPECT_TRUE(model->openMeetingFromNotification(meeting.id()));
    EXPECT_EQ(model->selectedMeetingID(), meeting.id());
}

} // namespace
} // namespace lumivane::testing
