#include "app/Model/AppText.h"
#include "app/Model/LumivaneAppModel.h"
#include "storage/LibraryIndexFeed.h"

namespace lumivane {

namespace {

std::string trimmed(const std::string& text) {
    constexpr const char* blanks = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

void LumivaneAppModel::updateSearchQuery(const std::string& query) {
    searchQuery.set(query);
    if (searchTask_)
        searchTask_->request_stop();
    searchTask_.reset();
    const std::string text = trimmed(query);
    if (text.empty() || !database) {
        searchResults.set({});
        isSearching.set(false);
        return;
    }
    isSearching.set(true);
    auto fixes = services_.words->fixes();
    LibraryIndexFeed::MeetingFolders meetingFolders;
    for (const auto& item : meetings()) {
        if (item.metadata.folderID)
            meetingFolders[item.id()] = *item.metadata.folderID;
    }
    if (!searchWorker_)
        searchWorker_ = std::make_unique<SerialExecutor>("library-search");
    std::stop_source stop;
    searchTask_ = stop;
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    searchWorker_->post([weak, stop, text, query, fixes = std::move(fixes),
                         meetingFolders = std::move(meetingFolders), database = database.get(),
                         clock = services_.clock, main = services_.main] {
        if (!clock->sleepFor(searchPause, stop.get_token()) || stop.stop_requested())
            return;
        std::vector<MeetingSearchResult> results;
        std::optional<std::string> failure;
        try {
            results = LibraryIndexFeed::search(*database, fixes, meetingFolders, text, searchLimit);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (stop.stop_requested())
            return;
        main->post([weak, query, results = std::move(results), failure = std::move(failure)]() mutable {
            const auto model = weak.lock();
            if (!model || model->searchQuery() != query)
                return;
            if (failure) {
                model->searchResults.set({});
                model->isSearching.set(false);
                model->notice.set(
                    AppNotice::make(appText("Search could not finish"), *failure, AppNotice::Kind::problem));
                return;
            }
            model->searchResults.set(std::move(results));
            model->isSearching.set(false);
        });
    });
}

void LumivaneAppModel::commandPaletteVisibilityChanged(bool old) {
    const bool visible = isCommandPaletteVisible();
    if (visible == old)
        return;
    if (visible) {
        searchQueryBeforeCommandPalette = searchQuery();
        return;
    }
    const std::string restored = searchQueryBeforeCommandPalette.value_or("");
    searchQueryBeforeCommandPalette.reset();
    if (searchQuery() != restored)
        updateSearchQuery(restored);
}

} // namespace lumivane
