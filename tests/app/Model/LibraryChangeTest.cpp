#include "ModelFixture.h"
#include "platform/library_changed/SystemLibraryChangeChannel.h"
#include "support/ChildProcess.h"

namespace lumivane::testing {
namespace {

// Another process of the user (the MCP server) retitles a meeting in the library and says so.
LUMIVANE_TEST_CHILD(retitleAndTell) {
    const ArtifactStore store(args.at(0));
    const auto meetingID = *Uuid::parse(args.at(1));
    for (const auto& entry : std::filesystem::directory_iterator(store.rootDirectory())) {
        const auto artifacts = store.artifacts(entry.path());
        auto metadata = store.loadMetadata(artifacts);
        if (metadata.id != meetingID)
            continue;
        metadata.title = args.at(2);
        store.save(metadata, artifacts);
        if (args.size() > 3)
            store.saveText(args.at(3), artifacts.enhancedNotes());
    }
    SystemLibraryChangeChannel().post("not a meeting");
    SystemLibraryChangeChannel().post(meetingID.uuidString());
    return 0;
}

class LibraryChangeTest : public ModelTest {};

TEST_F(LibraryChangeTest, AMeetingSavedByAnotherProcessIsReloadedAndIndexed) {
    const auto meeting = saveMeeting("Draft title", clock.now());
    writeFile(environment.libraryRoot() / "folders.json", R"({"version":1,"folders":[]})");
    auto s = services();
    s.libraryChanges = std::make_shared<SystemLibraryChangeChannel>();
    auto model = makeModel({}, std::move(s));
    ASSERT_EQ(model->meetings().size(), 1u);
    ASSERT_TRUE(model->database);

    auto child = ChildProcess::spawnSelf(
        "retitleAndTell",
        {meetingsDirectory().string(), meeting.id().uuidString(), "Budget review", "## Decisions\nShip it."});
    ASSERT_TRUE(child.wait(std::chrono::seconds(20)).value_or(ExitStatus{}).succeeded())
        << child.standardError();

    const bool reloaded = main.runUntil(
        [&] {
            return model->meetings().size() == 1 && model->meetings()[0].metadata.title == "Budget review";
        },
        std::chrono::seconds(10));
    EXPECT_TRUE(reloaded);
    const auto indexed = model->database->loadMeeting(meeting.id());
    ASSERT_TRUE(indexed);
    EXPECT_EQ(indexed->title, "Budget review");
    EXPECT_FALSE(model->notice());
}

TEST_F(LibraryChangeTest, AWriteWithoutItsNoteLeavesTheIndexAndSaysIndexingIsDelayed) {
    const auto meeting = saveMeeting("Draft title", clock.now());
    auto model = makeModel();
    ASSERT_TRUE(model->database);
    auto metadata = library().loadMetadata(meeting.artifacts);
    metadata.title = "Retitled elsewhere";
    library().save(metadata, meeting.artifacts);

    model->reloadExternallyWrittenMeeting(meeting.id());
    EXPECT_EQ(model->meetings().at(0).metadata.title, "Retitled elsewhere");
    ASSERT_TRUE(model->notice());
    EXPECT_EQ(model->notice()->title, "Notes saved; indexing is delayed");
    EXPECT_EQ(model->notice()->kind, AppNotice::Kind::problem);
    const auto indexed = model->database->loadMeeting(meeting.id());
    EXPECT_TRUE(!indexed || indexed->title != "Retitled elsewhere");
    // An active recording carries on untouched.
    EXPECT_EQ(model->phase(), RecordingPhase::idle());
}

TEST_F(LibraryChangeTest, NoticesArriveNoMoreOnceTheModelIsGone) {
    const auto meeting = saveMeeting("Draft", clock.now());
    auto s = services();
    s.libraryChanges = std::make_shared<SystemLibraryChangeChannel>();
    auto model = makeModel({library(), std::nullopt, false}, std::move(s));
    std::weak_ptr<LumivaneAppModel> weak = model;
    model.reset();
    EXPECT_TRUE(weak.expired());
    SystemLibraryChangeChannel().post(meeting.id().uuidString());
    main.runPending();
}

} // namespace
} // namespace lumivane::testing
