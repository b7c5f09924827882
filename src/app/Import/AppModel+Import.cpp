#include "app/Import/ImportEntry.h"
#include "app/Import/ImportWords.h"
#include "app/Model/AppText.h"
#include "app/Model/LumivaneAppModel.h"

#include "app/BuildInfo.h"

#include <system_error>

namespace lumivane {

void LumivaneAppModel::importFromAnotherApp(const std::optional<std::vector<std::filesystem::path>>& droppedURLs) {
    if (!store)
        return;
    const auto request = ImportEntry::panelRequest();
    if (droppedURLs) {
        if (enhancementNeighbours.runImport)
            enhancementNeighbours.runImport(*droppedURLs, ImportOptions{false});
        return;
    }
    if (!enhancementNeighbours.runImportPanel)
        return;
    const auto result = enhancementNeighbours.runImportPanel(request);
    if (!result.accepted || result.chosen.empty()) {
        if (result.granolaChosen)
            isPresentingGranolaImport.set(true);
        return;
    }
    if (enhancementNeighbours.runImport)
        enhancementNeighbours.runImport(result.chosen, ImportOptions{result.putInFolder});
}

namespace {

void showImportedGranolaMeetings(LumivaneAppModel& model) {
    const std::string source = ImportedSourceTag::displayName(GranolaImport::sourceName).value_or(GranolaImport::sourceName);
    model.pendingImportedFilter.set(ImportedFilter::source(source));
    if (model.enhancementNeighbours.showLibraryPage)
        model.enhancementNeighbours.showLibraryPage(LibraryScope::all());
}

} // namespace

std::shared_ptr<GranolaImportViewModel> LumivaneAppModel::makeGranolaImportViewModel() {
    auto viewModel = std::make_shared<GranolaImportViewModel>();
    if (store) {
        viewModel->store = *store;
    } else {
        std::error_code error;
        auto temporary = std::filesystem::temp_directory_path(error);
        viewModel->store = ArtifactStore(temporary.lexically_normal());
    }
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    viewModel->existing = [weak] {
        std::vector<MeetingMetadata> records;
        if (const auto model = weak.lock())
            for (const auto& item : model->meetings())
                records.push_back(item.metadata);
        return records;
    };
    viewModel->sealer = [weak]() -> std::shared_ptr<const PeopleAddressSealer> {
        const auto model = weak.lock();
        if (!model || !model->enhancementNeighbours.peopleSealer)
            return nullptr;
        return model->enhancementNeighbours.peopleSealer();
    };
    viewModel->onFinished = [weak](const GranolaImportSummary& summary, const ImportOptions& options,
                                   const ImportReport& report) {
        const auto model = weak.lock();
        if (!model)
            return;
        std::set<Uuid> before;
        for (const auto& item : model->meetings())
            before.insert(item.id());
        for (const auto& created : summary.created)
            before.erase(created);
        model->reloadMeetings();
        auto& neighbours = model->enhancementNeighbours;
        if (options.putInFolder && neighbours.fileImported)
            neighbours.fileImported(summary.created, ImportWords::folderName(GranolaImport::sourceName));
        if (neighbours.keepNewMeetingsPerDefault)
            neighbours.keepNewMeetingsPerDefault(before);

        ImportReport line;
        line.source = GranolaImport::sourceName;
        line.imported = summary.imported;
        line.duplicates = summary.alreadyImported + summary.matchedExisting;
        line.failed = summary.failed;
        line.addressesNotKept = summary.addressesNotKept;
        AppNotice finished;
        finished.title = appText("Import finished");
        finished.message = ImportWords::summaryLine(line);
        finished.kind = AppNotice::kindGuessedFromEnglishTitle("Import finished");
        if (summary.imported > 0) {
            std::weak_ptr<LumivaneAppModel> again = model;
            MainExecutor* main = model->services().main;
            finished.action = AppNotice::Action{ImportWords::showImported(), [again, main] {
                                                    main->post([again] {
                                                        if (const auto owner = again.lock())
                                                            showImportedGranolaMeetings(*owner);
                                                    });
                                                }};
        }
        model->notice.set(finished);
        if (neighbours.presentImportSummary)
            neighbours.presentImportSummary(report, false, false);
    };
    viewModel->showImported = [weak] {
        if (const auto model = weak.lock())
            showImportedGranolaMeetings(*model);
    };
    const bool onDeviceOnly = services_.managedOnDeviceOnly.value_or(false);
    viewModel->networkImportsAllowed = onDeviceOnly ? false : services_.managedNetworkImportsAllowed.value_or(true);
    viewModel->showsOrganizationExplanation = false;
    viewModel->supportDirectory = GranolaImportViewModel::defaultSupportDirectory();
    viewModel->connection.credentialService = GranolaConnectionSettings::service(BuildInfo::identifierPrefix);
    return viewModel;
}

} // namespace lumivane
