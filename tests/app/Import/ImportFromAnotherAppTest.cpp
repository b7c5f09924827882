#include "../Model/ModelFixture.h"

#include "app/Import/ImportEntry.h"
#include "app/Import/ImportPanel.h"
#include "app/Import/ImportWords.h"
#include "app/support/QtApp.h"

#include <QCheckBox>
#include <QPushButton>

namespace lumivane::testing {
namespace {

class ImportFromAnotherAppTest : public ModelTest {
protected:
    std::shared_ptr<LumivaneAppModel> model;
    std::vector<std::pair<std::vector<std::filesystem::path>, bool>> imports;
    std::vector<ImportPanelRequest> panels;
    ImportPanelResult panelAnswer;

    void SetUp() override {
        model = makeModel();
        auto& neighbours = model->enhancementNeighbours;
        neighbours.runImport = [this](const std::vector<std::filesystem::path>& files, const ImportOptions& options) {
            imports.emplace_back(files, options.putInFolder);
        };
        neighbours.runImportPanel = [this](const ImportPanelRequest& request) {
            panels.push_back(request);
            return panelAnswer;
        };
    }
};

TEST_F(ImportFromAnotherAppTest, DroppedFilesAreImportedAtOnceWithoutTheDialog) {
    model->importFromAnotherApp(std::vector<std::filesystem::path>{"/x/a.csv", "/x/b.vtt"});
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].first, (std::vector<std::filesystem::path>{"/x/a.csv", "/x/b.vtt"}));
    EXPECT_FALSE(imports[0].second);
    EXPECT_TRUE(panels.empty());
}

TEST_F(ImportFromAnotherAppTest, TheDialogsAnswerDecidesWhatHappens) {
    struct Case {
        std::string name;
        ImportPanelResult answer;
        bool imports;
        bool putInFolder;
        bool granolaSheet;
    };
    const std::vector<Case> cases{
        {"files chosen", {{"/x/notes.md"}, true, false, false}, true, false, false},
        {"files chosen, into a folder", {{"/x/notes.md"}, true, false, true}, true, true, false},
        {"cancelled", {{}, false, false, false}, false, false, false},
        {"the Granola button", {{}, false, true, false}, false, false, true},
        {"accepted with nothing chosen", {{}, true, false, false}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        imports.clear();
        panels.clear();
        model->isPresentingGranolaImport.set(false);
        panelAnswer = c.answer;
        model->importFromAnotherApp(std::nullopt);
        ASSERT_EQ(panels.size(), 1u);
        EXPECT_EQ(panels[0].title, "Import meetings from another app");
        EXPECT_EQ(panels[0].prompt, "Import");
        EXPECT_EQ(imports.size(), c.imports ? 1u : 0u);
        if (c.imports) {
            EXPECT_EQ(imports[0].second, c.putInFolder);
        }
        EXPECT_EQ(model->isPresentingGranolaImport(), c.granolaSheet);
    }
}

TEST_F(ImportFromAnotherAppTest, WithoutALibraryNothingIsImported) {
    auto bare = makeModel();
    // The library could not be opened.
    bare->store.reset();
    bool asked = false;
    bare->enhancementNeighbours.runImport = [&](const std::vector<std::filesystem::path>&, const ImportOptions&) {
        asked = true;
    };
    bare->importFromAnotherApp(std::vector<std::filesystem::path>{"/x/a.csv"});
    EXPECT_FALSE(asked);
    // The Granola sheet still gets a model, writing into the temporary folder.
    const auto viewModel = bare->makeGranolaImportViewModel();
    EXPECT_EQ(viewModel->store.rootDirectory(), std::filesystem::temp_directory_path().lexically_normal());
}

TEST_F(ImportFromAnotherAppTest, AFinishedGranolaImportFilesKeepsAndAnnouncesOnlyTheNewMeetings) {
    const auto earlier = saveMeeting("Earlier", clock.now() - 7200);
    const auto created = saveMeeting("From Granola", clock.now() - 3600);
    model->reloadMeetings();
    std::vector<Uuid> filed;
    std::string folderName;
    std::set<Uuid> keptSince;
    int summaries = 0;
    auto& neighbours = model->enhancementNeighbours;
    neighbours.fileImported = [&](const std::vector<Uuid>& ids, const std::string& name) -> std::optional<Uuid> {
        filed = ids;
        folderName = name;
        return std::nullopt;
    };
    neighbours.keepNewMeetingsPerDefault = [&](const std::set<Uuid>& since) { keptSince = since; };
    neighbours.presentImportSummary = [&](const ImportReport&, bool inSheet, bool followUp) {
        EXPECT_FALSE(inSheet);
        EXPECT_FALSE(followUp);
        ++summaries;
    };
    std::optional<LibraryScope> shownPage;
    neighbours.showLibraryPage = [&](const LibraryScope& scope) { shownPage = scope; };

    const auto viewModel = model->makeGranolaImportViewModel();
    EXPECT_EQ(viewModel->store.rootDirectory(), library().rootDirectory());
    EXPECT_EQ(viewModel->existing().size(), 2u);
    EXPECT_EQ(viewModel->connection.credentialService, "org.lumivane.app.granola");

    GranolaImportSummary summary;
    summary.imported = 1;
    summary.alreadyImported = 2;
    summary.matchedExisting = 1;
    summary.created = {created.id()};
    viewModel->onFinished(summary, ImportOptions{true}, ImportReport{});

    EXPECT_EQ(filed, std::vector<Uuid>{created.id()});
    EXPECT_EQ(folderName, "From Granola");
    EXPECT_EQ(keptSince, std::set<Uuid>{earlier.id()}) << "the created meeting counts as new though listed";
    EXPECT_EQ(summaries, 1);
    ASSERT_TRUE(model->notice().has_value());
    EXPECT_EQ(model->notice()->title, "Import finished");
    EXPECT_EQ(model->notice()->message, "Imported 1 meeting from Granola. 3 skipped.");
    EXPECT_EQ(model->notice()->kind, AppNotice::Kind::info);
    ASSERT_TRUE(model->notice()->action.has_value());
    EXPECT_EQ(model->notice()->action->label, "Show Imported");

    model->notice()->action->perform();
    main.runPending();
    EXPECT_EQ(model->pendingImportedFilter(), ImportedFilter::source("Granola"));
    ASSERT_TRUE(shownPage.has_value());
    EXPECT_EQ(*shownPage, LibraryScope::all());

    // Nothing new: the notice has no action.
    viewModel->onFinished(GranolaImportSummary{}, ImportOptions{false}, ImportReport{});
    EXPECT_EQ(model->notice()->message, "No new meetings from Granola.");
    EXPECT_FALSE(model->notice()->action.has_value());
}

TEST_F(ImportFromAnotherAppTest, NetworkImportsFollowTheOrganisationsSettings) {
    struct Case {
        std::optional<bool> onDeviceOnly;
        std::optional<bool> networkImportsAllowed;
        bool allowed;
    };
    for (const auto& c : std::vector<Case>{{{}, {}, true},
                                           {{}, false, false},
                                           {true, true, false},
                                           {false, true, true}}) {
        auto s = services();
        s.managedOnDeviceOnly = c.onDeviceOnly;
        s.managedNetworkImportsAllowed = c.networkImportsAllowed;
        auto made = makeModel({}, std::move(s));
        EXPECT_EQ(made->makeGranolaImportViewModel()->networkImportsAllowed, c.allowed);
        EXPECT_FALSE(made->makeGranolaImportViewModel()->showsOrganizationExplanation);
    }
}

TEST(ImportWordsTest, SummaryLines) {
    struct Case {
        ImportReport report;
        std::string line;
    };
    ImportReport undated;
    undated.source = "  Otter ";
    undated.imported = 3;
    undated.undatedTitles = {"a", "b"};
    undated.emptyRows = 1;
    undated.failed = 2;
    ImportReport nameless;
    nameless.source = " ";
    for (const auto& c : std::vector<Case>{{undated, "Imported 3 meetings from Otter. 3 skipped. 2 could not be read."},
                                           {nameless, "No new meetings from another app."}})
        EXPECT_EQ(ImportWords::summaryLine(c.report), c.line);
    EXPECT_EQ(ImportWords::folderName(""), "Imported");
    EXPECT_EQ(ImportWords::folderName("Fathom"), "From Fathom");
}

TEST(ImportPanelTest, TheGranolaButtonClosesTheDialogAndAsksForTheSheet) {
    qtApplication();
    ImportPanel panel(ImportEntry::panelRequest());
    EXPECT_FALSE(panel.folderBox()->isChecked());
    EXPECT_EQ(panel.folderBox()->text().toStdString(), "Also put them in a folder named after the app");
    panel.open();
    panel.granolaButton()->click();
    EXPECT_FALSE(panel.isVisible());
    const auto result = panel.result();
    EXPECT_TRUE(result.granolaChosen);
    EXPECT_FALSE(result.accepted);
    EXPECT_TRUE(result.chosen.empty());
}

TEST(ImportPanelTest, ChosenFilesComeBackWithTheFolderChoice) {
    qtApplication();
    TestEnvironment environment;
    const auto folder = environment.home() / "exports";
    std::filesystem::create_directories(folder);
    writeFile(folder / "otter.csv", "Title,Date\n");
    ImportPanelRequest request = ImportEntry::panelRequest();
    request.startingDirectory = folder;
    ImportPanel panel(request);
    panel.open();
    panel.selectFile(QString::fromStdString((folder / "otter.csv").string()));
    panel.folderBox()->setChecked(true);
    static_cast<QDialog&>(panel).accept();
    const auto result = panel.result();
    EXPECT_TRUE(result.accepted);
    EXPECT_TRUE(result.putInFolder);
    EXPECT_EQ(result.chosen, std::vector<std::filesystem::path>{folder / "otter.csv"});
}

} // namespace
} // namespace lumivane::testing
