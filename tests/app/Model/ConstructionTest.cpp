#include "ModelFixture.h"

#include <atomic>
#include <thread>

namespace lumivane::testing {
namespace {

class ConstructionTest : public ModelTest {
protected:
    std::filesystem::path catalog() const { return environment.libraryRoot() / "folders.json"; }

    static std::vector<std::string> recordedTitles(const LumivaneAppModel& model) {
        std::vector<std::string> titles;
        for (const auto& message : model.noticeCenter.recentMessages())
            titles.push_back(message.title);
        return titles;
    }
};

struct FailingTemplates : CustomTemplateStore {
    std::vector<MeetingTemplate> load() override { throw std::runtime_error("templates damaged"); }
};

TEST_F(ConstructionTest, AFreshModelShowsTheHomePageOfTheWholeLibrary) {
    auto model = makeModel();
    EXPECT_EQ(model->page(), ContentPage::home());
    EXPECT_EQ(model->libraryScope(), LibraryScope::all());
    EXPECT_FALSE(model->selectedMeetingID());
    EXPECT_EQ(model->phase(), RecordingPhase::idle());
    EXPECT_TRUE(model->meetings().empty());
    EXPECT_FALSE(model->notice());
    EXPECT_TRUE(model->livePartsComplete);
    EXPECT_DOUBLE_EQ(model->markedFlashSeconds, 1.6);
    // A test run never opens the real people stores.
    EXPECT_FALSE(model->peopleUsesRealStores);
}

TEST_F(ConstructionTest, AFullRunOpensTheLibraryItsFoldersAndItsIndex) {
    const auto meeting = saveMeeting("Planning", Instant::fromSecondsSince1970(1'767'258'000));
    writeFile(catalog(), R"({"version":1,"folders":[]})");

    auto model = makeModel();
    ASSERT_EQ(model->meetings().size(), 1u);
    EXPECT_EQ(model->meetings()[0].id(), meeting.id());
    EXPECT_TRUE(model->folderStore);
    EXPECT_TRUE(model->customTemplateStore);
    EXPECT_TRUE(model->customPlaybookStore);
    EXPECT_TRUE(model->database);
    EXPECT_TRUE(std::filesystem::exists(environment.libraryRoot() / "lumivane.sqlite3"));
    EXPECT_FALSE(model->notice());
    EXPECT_EQ(takeCalls(),
              (std::vector<std::string>{"crash.attach crash-recovery.json", "words.attach word-fixes.json"}));
    EXPECT_EQ(model->noticeCenter.attachedStore(), environment.libraryRoot() / "recent-messages.json");
}

TEST_F(ConstructionTest, ALibraryThatCannotOpenStillGivesAModel) {
    auto s = services();
    s.defaultArtifactStore = []() -> ArtifactStore {
        throw std::runtime_error("no data folder");
    };
    auto model = makeModel({}, std::move(s));
    EXPECT_TRUE(model->meetings().empty());
    EXPECT_TRUE(model->folders().empty());
    EXPECT_FALSE(model->database);
    ASSERT_TRUE(model->notice());
    EXPECT_EQ(model->notice()->title, "Lumivane could not open its library");
    EXPECT_EQ(model->notice()->message, "no data folder");
    EXPECT_EQ(model->notice()->kind, AppNotice::Kind::problem);
    EXPECT_EQ(recordedTitles(*model), std::vector<std::string>{"Lumivane could not open its library"});
}

TEST_F(ConstructionTest, ADamagedFolderCatalogLeavesMeetingsAndTheOtherStores) {
    saveMeeting("Planning", Instant::fromSecondsSince1970(1'767'258'000));
    writeFile(catalog(), "{ not json");

    auto model = makeModel();
    EXPECT_EQ(model->meetings().size(), 1u);
    EXPECT_FALSE(model->folderStore);
    EXPECT_TRUE(model->folders().empty());
    ASSERT_TRUE(model->notice());
    EXPECT_EQ(model->notice()->title, "Lumivane could not open folders");
    EXPECT_EQ(model->notice()->message.rfind("Meetings remain available in Meetings.\n\n", 0), 0u);
    EXPECT_GT(model->notice()->message.size(),
              std::string("Meetings remain available in Meetings.\n\n").size());
    EXPECT_EQ(model->notice()->kind, AppNotice::Kind::problem);
    // Templates and playbooks open beside the default catalog; the files beside the catalog do not.
    EXPECT_TRUE(model->customTemplateStore);
    EXPECT_TRUE(model->customPlaybookStore);
    EXPECT_TRUE(model->database);
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_FALSE(model->noticeCenter.attachedStore());
    EXPECT_FALSE(std::filesystem::exists(environment.libraryRoot() / "recent-messages.json"));
}

TEST_F(ConstructionTest, SeveralFailuresEachRaiseTheirNoticeAndTheLastStays) {
    writeFile(catalog(), R"({"version":1,"folders":[]})");
    auto s = services();
    s.makeTemplateStore = [](const std::filesystem::path&) {
        return std::make_shared<FailingTemplates>();
    };
    s.openDatabase = []() -> std::unique_ptr<MeetingDatabase> {
        throw std::runtime_error("index locked");
    };

    auto model = makeModel({}, std::move(s));
    ASSERT_TRUE(model->notice());
    EXPECT_EQ(model->notice()->title, "Meeting library opened without its search index");
    EXPECT_EQ(model->notice()->message, "Recording and local artifacts remain available. Search will return "
                                        "after the rebuildable SQLite index can be opened.\n\n"
                                        "index locked");
    EXPECT_FALSE(model->customTemplateStore);
    EXPECT_FALSE(model->database);
    // Both were recorded as raised; the last is recorded again once the recent-messages file is attached.
    EXPECT_EQ(recordedTitles(*model),
              (std::vector<std::string>{"Lumivane could not open note templates",
                                        "Meeting library opened without its search index",
                                        "Meeting library opened without its search index"}));
    EXPECT_TRUE(std::filesystem::exists(environment.libraryRoot() / "recent-messages.json"));
}

TEST_F(ConstructionTest, AReducedRunOpensOnlyWhatItIsGiven) {
    saveMeeting("Planning", Instant::fromSecondsSince1970(1'767'258'000));
    auto templates = std::make_shared<CustomTemplateStore>();
    auto model = makeModel({library(), std::nullopt, false, templates, nullptr});
    EXPECT_EQ(model->meetings().size(), 1u);
    EXPECT_FALSE(model->folderStore);
    EXPECT_EQ(model->customTemplateStore, templates);
    EXPECT_FALSE(model->customPlaybookStore);
    EXPECT_FALSE(model->database);
    EXPECT_FALSE(model->notice());
}

TEST_F(ConstructionTest, AFailedStatusRepairIsReportedAndTheListStillLoads) {
    struct FailingRepair : LeftoverStatusRepair {
        int run(const ArtifactStore&, UserDefaults&) override { throw std::runtime_error("unreadable"); }
    };
    saveMeeting("Planning", Instant::fromSecondsSince1970(1'767'258'000));
    auto s = services();
    s.leftoverStatusRepair = std::make_shared<FailingRepair>();
    auto model = makeModel({library(), std::nullopt, false}, std::move(s));
    EXPECT_EQ(model->meetings().size(), 1u);
    ASSERT_TRUE(model->notice());
    EXPECT_EQ(model->notice()->title, "Meeting status repair could not finish");
    EXPECT_EQ(model->notice()->message,
              "Your recordings and notes are unchanged. Repair will retry next launch.");
}

TEST_F(ConstructionTest, TheBusyCheckAnswersOnAnyThreadAndNeverKeepsTheModel) {
    auto model = makeModel({library(), std::nullopt, false});
    const Uuid recorded = Uuid::random();
    model->activeMeetingID.set(recorded);
    const auto check = LumivaneAppModel::syncBusyCheck(model);
    EXPECT_TRUE(check(recorded));
    EXPECT_FALSE(check(Uuid::random()));

    std::atomic<int> fromWorker{-1};
    std::thread worker([&] { fromWorker = check(recorded) ? 1 : 0; });
    EXPECT_TRUE(main.runUntil([&] { return fromWorker.load() != -1; }, std::chrono::seconds(10)));
    worker.join();
    EXPECT_EQ(fromWorker.load(), 1);

    model.reset();
    EXPECT_FALSE(check(recorded));
}

} // namespace
} // namespace lumivane::testing

namespace lumivane::testing {
namespace {

struct FailingPlaybooks : CustomPlaybookStore {
    std::vector<CustomPlaybook> load() override { throw std::runtime_error("playbooks damaged"); }
};

struct FailingRepairStep : LeftoverStatusRepair {
    int run(const ArtifactStore&, UserDefaults&) override { throw std::runtime_error("unreadable"); }
};

// Each store that fails raises its own notice, with the kind stated where it is posted (never
// guessed from the shown, possibly translated, title).
class StoreNoticeKindsTest : public ModelTest {};

TEST_F(StoreNoticeKindsTest, EachFailingStoreRaisesItsNoticeWithItsKind) {
    struct Case {
        std::string title;
        AppNotice::Kind kind;
        std::function<void(AppModelServices&, const TestEnvironment&)> breakIt;
    };
    const std::vector<Case> cases = {
        {"Lumivane could not open its library", AppNotice::Kind::problem,
         [](AppModelServices& s, const TestEnvironment&) {
             s.defaultArtifactStore = []() -> ArtifactStore {
                 throw std::runtime_error("x");
             };
         }},
        {"Meeting status repair could not finish", AppNotice::Kind::problem,
         [](AppModelServices& s, const TestEnvironment&) {
             s.leftoverStatusRepair = std::make_shared<FailingRepairStep>();
         }},
        {"Lumivane could not open folders", AppNotice::Kind::problem,
         [](AppModelServices&, const TestEnvironment& e) {
             writeFile(e.libraryRoot() / "folders.json", R"({"version":7,"folders":[]})");
         }},
        {"Lumivane could not open note templates", AppNotice::Kind::problem,
         [](AppModelServices& s, const TestEnvironment&) {
             s.makeTemplateStore = [](const std::filesystem::path&) -> std::shared_ptr<CustomTemplateStore> {
                 throw std::runtime_error("x");
             };
         }},
        {"Lumivane could not open playbooks", AppNotice::Kind::problem,
         [](AppModelServices& s, const TestEnvironment&) {
             s.makePlaybookStore = [](const std::filesystem::path&) {
                 return std::make_shared<FailingPlaybooks>();
             };
         }},
        {"Meeting library opened without its search index", AppNotice::Kind::info,
         [](AppModelServices& s, const TestEnvironment&) {
             s.openDatabase = []() -> std::unique_ptr<MeetingDatabase> {
                 throw std::runtime_error("x");
             };
         }},
    };
    for (const auto& c : cases) {
        TestEnvironment fresh;
        InMemoryUserDefaults freshDefaults;
        auto s = services();
        s.defaults = &freshDefaults;
        s.openDatabase = [] {
            return std::unique_ptr<MeetingDatabase>();
        };
        c.breakIt(s, fresh);
        auto model = LumivaneAppModel::make({}, std::move(s));
        ASSERT_TRUE(model->notice()) << c.title;
        EXPECT_EQ(model->notice()->title, c.title);
        EXPECT_EQ(model->notice()->kind, c.kind) << c.title;
    }
}

TEST(PlatformCapabilitiesTest, TheTranscriberIsThereWhenItsModelsAre) {
    TestEnvironment environment;
    EXPECT_FALSE(PlatformCapabilities::current(environment.root() / "models").systemTranscriberAvailable);
    std::filesystem::create_directories(environment.root() / "models" / "en-us");
    const auto capabilities = PlatformCapabilities::current(environment.root() / "models");
    EXPECT_TRUE(capabilities.systemTranscriberAvailable);
    EXPECT_FALSE(capabilities.onDeviceModelAvailable);
}

} // namespace
} // namespace lumivane::testing
