#include "RecordingFixture.h"

#include "core/Templates/CatalogManagementError.h"
#include "core/Templates/MeetingTemplateCatalog.h"

namespace lumivane::testing {
namespace {

// Recently Deleted as a real folder beside the library: restoring moves the meeting's folder back.
struct FolderRecentlyDeleted : LibraryAccess {
    std::filesystem::path deletedDirectory;
    std::filesystem::path meetingsDirectory;
    std::map<Uuid, std::string> folders;
    std::optional<std::string> refusal;

    void restoreFromRecentlyDeleted(const Uuid& meetingID) override {
        if (refusal)
            throw std::runtime_error(*refusal);
        const auto name = folders.at(meetingID);
        std::filesystem::rename(deletedDirectory / name, meetingsDirectory / name);
        folders.erase(meetingID);
    }
    std::vector<RecentlyDeletedItem> recentlyDeleted() const override {
        std::vector<RecentlyDeletedItem> items;
        for (const auto& [id, name] : folders)
            items.push_back(RecentlyDeletedItem{id, name, Instant::fromSecondsSince1970(1'767'000'000)});
        return items;
    }
    std::filesystem::path root() const override { return meetingsDirectory.parent_path(); }
};

struct SyncThatRestores : LibrarySyncController {
    std::vector<Uuid> restored;
    std::shared_ptr<LibraryAccess> access;
    Task<> restore(Uuid meetingID) override {
        restored.push_back(meetingID);
        co_return;
    }
    std::shared_ptr<LibraryAccess> libraryAccess() const override { return access; }
};

class RestoreTest : public RecordingTest {
protected:
    std::shared_ptr<FolderRecentlyDeleted> access = std::make_shared<FolderRecentlyDeleted>();
    std::shared_ptr<RecentlyDeletedModel> deleted = std::make_shared<RecentlyDeletedModel>();

    void SetUp() override {
        access->deletedDirectory = environment.libraryRoot() / "Recently Deleted";
        access->meetingsDirectory = meetingsDirectory();
        std::filesystem::create_directories(access->deletedDirectory);
        deleted->access = access;
    }

    // A meeting with a transcript, moved to Recently Deleted.
    MeetingListItem deletedMeeting(const std::string& title) {
        const auto item = saveMeeting(title, clock.now() - 3600);
        library().save(TranscriptDocument(item.id(), {TranscriptSegment::make(0, 2000, AudioChannel::microphone,
                                                                              std::nullopt, "budget review")}),
                       item.artifacts);
        const auto name = item.artifacts.directory().filename().string();
        std::filesystem::rename(item.artifacts.directory(), access->deletedDirectory / name);
        access->folders[item.id()] = name;
        return item;
    }

    // Without sync: the model restores through the recently-deleted list's own library access.
    std::shared_ptr<LumivaneAppModel> model() {
        return makeRecordingModel([this](AppModelServices& s) {
            s.makeLibrarySync = [](std::shared_ptr<LibraryAccess>) { return std::shared_ptr<LibrarySyncController>(); };
            s.makeRecentlyDeleted = [this](const std::filesystem::path&, std::function<bool(const Uuid&)>) {
                return deleted;
            };
        });
    }
};

TEST_F(RestoreTest, ARestoredMeetingIsListedIndexedAndAnnounced) {
    const auto item = deletedMeeting("Budget review");
    auto m = model();
    ASSERT_TRUE(m->database);
    ASSERT_EQ(m->recentlyDeleted, deleted);
    ASSERT_FALSE(m->librarySync);
    EXPECT_TRUE(m->meetingsIn(LibraryScope::all()).empty());

    await(m->restoreDeletedMeeting(item.id()));

    ASSERT_EQ(m->meetings().size(), 1u);
    EXPECT_EQ(m->meetings()[0].id(), item.id());
    EXPECT_TRUE(deleted->items.empty());
    ASSERT_TRUE(m->notice());
    EXPECT_EQ(m->notice()->title, "Meeting restored");
    EXPECT_EQ(m->notice()->message, "Budget review");
    EXPECT_EQ(m->notice()->kind, AppNotice::Kind::info);
    EXPECT_EQ(m->notice()->meetingID, item.id());
    ASSERT_TRUE(m->database->loadMeeting(item.id()));
    EXPECT_EQ(m->database->loadMeeting(item.id())->title, "Budget review");
    EXPECT_TRUE(m->database->loadTranscript(item.id()));
}

TEST_F(RestoreTest, WhatTheUserSeesWhenTheRestoreDoesNotBringTheMeetingBack) {
    struct Row {
        std::string name;
        std::optional<std::string> refusal; // the library refuses, with this description
        bool unreadableRecord;              // the folder comes back, but the list cannot show it
        std::optional<std::string> title;   // the notice's title, none for no notice
    };
    for (const Row& row : std::vector<Row>{
             {"refused", "The meeting's folder is missing from Recently Deleted.", false, "Could not restore this meeting"},
             {"not listed", std::nullopt, true, std::nullopt}}) {
        const auto item = deletedMeeting("Kickoff " + row.name);
        access->refusal = row.refusal;
        if (row.unreadableRecord)
            writeFile(access->deletedDirectory / access->folders[item.id()] / "meeting.json", "{ not json");
        auto m = model();
        m->notice.set(std::nullopt);

        await(m->restoreDeletedMeeting(item.id()));

        EXPECT_EQ(m->notice() ? std::optional(m->notice()->title) : std::nullopt, row.title) << row.name;
        if (row.refusal) {
            EXPECT_EQ(m->notice()->message, *row.refusal);
            EXPECT_EQ(m->notice()->kind, AppNotice::Kind::problem);
            EXPECT_TRUE(access->folders.count(item.id())) << "nothing moved";
        }
        EXPECT_FALSE(m->database->loadMeeting(item.id())) << row.name;
        access->refusal.reset();
    }
}

TEST_F(RestoreTest, WithSyncAttachedTheSyncControllerRestoresAndTheModelSaysNothing) {
    const auto item = deletedMeeting("Synced");
    auto m = model();
    auto sync = std::make_shared<SyncThatRestores>();
    sync->access = access;
    m->attachLibrarySync(sync);
    // Sync's library access becomes the recently-deleted list's.
    EXPECT_EQ(deleted->items.size(), 1u);
    m->notice.set(std::nullopt);

    await(m->restoreDeletedMeeting(item.id()));

    EXPECT_EQ(sync->restored, std::vector<Uuid>{item.id()});
    EXPECT_TRUE(access->folders.count(item.id())) << "the model does not restore a second time";
    EXPECT_FALSE(m->notice());

    access->folders.clear();
    ASSERT_TRUE(sync->onRecentlyDeletedPurged);
    sync->onRecentlyDeletedPurged();
    EXPECT_TRUE(deleted->items.empty());
}

TEST_F(RestoreTest, ThePurgeReactionClearsNoticesOfEveryPurgedMeetingAndMovesLinksOnce) {
    auto s = services();
    s.makeRecentlyDeleted = [this](const std::filesystem::path&, std::function<bool(const Uuid&)>) {
        return deleted;
    };
    auto m = makeModel({}, std::move(s));
    ASSERT_EQ(m->recentlyDeleted, deleted);
    const std::vector<Uuid> purged{Uuid::random(), Uuid::random()};
    const Uuid kept = Uuid::random();
    for (const auto& id : {purged[0], purged[1], kept}) {
        auto about = AppNotice::make("Note written", "Ready", AppNotice::Kind::info);
        about.meetingID = id;
        m->noticeCenter.record(about);
    }
    const auto revision = m->linkRevision;

    deleted->purgedHandler(purged, true);

    ASSERT_EQ(m->noticeCenter.recentMessages().size(), 1u);
    EXPECT_EQ(m->noticeCenter.recentMessages()[0].meetingID, kept);
    EXPECT_EQ(m->linkRevision, revision + 1);
}

// --- The user's own templates and playbooks ---

struct OwnTemplates : CustomTemplateStore {
    std::vector<MeetingTemplate> stored;
    std::vector<std::string> deleted;
    bool loadFails = false;
    std::vector<MeetingTemplate> load() override {
        if (loadFails)
            throw std::runtime_error("templates.json could not be read");
        return stored;
    }
    void deleteTemplate(const std::string& id) override {
        deleted.push_back(id);
        std::erase_if(stored, [&](const MeetingTemplate& t) { return t.id == id; });
    }
};

struct OwnPlaybooks : CustomPlaybookStore {
    std::vector<CustomPlaybook> stored{{"retro", "Retro"}, {"intro", "Intro call"}};
    std::vector<CustomPlaybook> load() override { return stored; }
    void deletePlaybook(const std::string& id) override {
        std::erase_if(stored, [&](const CustomPlaybook& p) { return p.id == id; });
    }
};

MeetingTemplate ownTemplate(const std::string& id, const std::string& name) {
    MeetingTemplate value = MeetingTemplateCatalog::general();
    value.id = id;
    value.displayName = name;
    return value;
}

TEST_F(RecordingTest, DeletingOwnTemplatesAndPlaybooksReloadsTheirLists) {
    auto model = makeRecordingModel();
    auto templates = std::make_shared<OwnTemplates>();
    templates->stored = {ownTemplate("custom.standup", "Standup"), ownTemplate("custom.board", "Board")};
    auto playbooks = std::make_shared<OwnPlaybooks>();
    model->customTemplateStore = templates;
    model->customPlaybookStore = playbooks;

    model->deleteCustomTemplate("custom.standup");
    model->deleteCustomPlaybook("retro");

    EXPECT_EQ(templates->deleted, std::vector<std::string>{"custom.standup"});
    ASSERT_EQ(model->customTemplates().size(), 1u);
    EXPECT_EQ(model->customTemplates()[0].id, "custom.board");
    EXPECT_EQ(model->customPlaybooks(), (std::vector<CustomPlaybook>{{"intro", "Intro call"}}));

    // A catalog that cannot be read back passes its error on and leaves the list as it was.
    templates->loadFails = true;
    EXPECT_THROW(model->deleteCustomTemplate("custom.board"), std::runtime_error);
    EXPECT_EQ(model->customTemplates().size(), 1u);
}

TEST_F(RecordingTest, WithoutACatalogDeletingThrowsItsUnavailableError) {
    auto model = makeRecordingModel();
    model->customTemplateStore.reset();
    model->customPlaybookStore.reset();
    model->customTemplates.set({ownTemplate("custom.standup", "Standup")});

    try {
        model->deleteCustomTemplate("custom.standup");
        ADD_FAILURE() << "no error";
    } catch (const TemplateManagementError& error) {
        EXPECT_EQ(error.which(), TemplateManagementError::Case::storeUnavailable);
        EXPECT_STREQ(error.what(), "The private Lumivane template catalog is unavailable.");
    }
    try {
        model->deleteCustomPlaybook("retro");
        ADD_FAILURE() << "no error";
    } catch (const PlaybookManagementError& error) {
        EXPECT_STREQ(error.what(), "The private Lumivane playbook catalog is unavailable.");
    }
    EXPECT_EQ(model->customTemplates().size(), 1u);
}

} // namespace
} // namespace lumivane::testing
