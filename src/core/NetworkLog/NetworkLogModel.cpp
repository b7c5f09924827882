#include "core/NetworkLog/NetworkLogModel.h"

#include "core/Localization/Localization.h"
#include "core/Localization/LocalizedFormat.h"
#include "core/NetworkLog/NetworkLogCSV.h"
#include "core/base/AtomicFile.h"

#include <algorithm>

namespace lumivane {

namespace {

const std::string& fixed(const char* english) {
    // Looked up once per text and held for the life of the process.
    static std::mutex lock;
    static std::map<const char*, std::string> texts;
    std::lock_guard guard(lock);
    auto found = texts.find(english);
    if (found == texts.end()) found = texts.emplace(english, L(english)).first;
    return found->second;
}

std::string withRetentionDays(const char* english) {
    return fillPlaces(fixed(english), {static_cast<long long>(NetworkRecorder::retentionDays)});
}

} // namespace

const std::string& NetworkLogCopy::title() {
    return fixed("Network log");
}
const std::string& NetworkLogCopy::lede() {
    static const std::string text =
        withRetentionDays("Every request Lumivane has made, newest first. Only the address and the size are written "
                          "down, never the content. Kept on this computer for %lld days.");
    return text;
}
const std::string& NetworkLogCopy::more() {
    static const std::string text = withRetentionDays(
        "Every time Lumivane asks the internet for something, it writes one line here: when, which feature, the "
        "address, and how many bytes went out and came back. It never writes what was in the request. The list is "
        "kept on this computer for %lld days. A page you open in your browser is the browser's request, not "
        "Lumivane's, so it is not listed.");
    return text;
}
const std::string& NetworkLogCopy::emptyTitle() {
    return fixed("Nothing yet.");
}
const std::string& NetworkLogCopy::emptyDetail() {
    return fixed("When Lumivane makes a request, it shows up here.");
}
const std::string& NetworkLogCopy::emptyFiltered() {
    return fixed("No requests for this feature.");
}
const std::string& NetworkLogCopy::rowDetailEmpty() {
    return fixed("Lumivane has made no requests yet");
}
const std::string& NetworkLogCopy::exportTitle() {
    return fixed("Export\u2026");
}
const std::string& NetworkLogCopy::exportHelp() {
    return fixed("Save the list shown as a CSV file.");
}
const std::string& NetworkLogCopy::exportName() {
    return fixed("Lumivane network log.csv");
}
const std::string& NetworkLogCopy::sizeNote() {
    return fixed("Sizes count what Lumivane sends and receives, not the headers. Unknown means Lumivane cannot see "
                 "the size: an update check, or a download the system makes for it. A request to an address on this "
                 "computer itself is marked, and a request that never connected is marked Not sent and left out of "
                 "the totals.");
}

std::string NetworkLogCopy::counter(std::optional<std::int64_t> recorded, const NetworkTotals& totals) {
    std::string text;
    if (recorded) text = LFormat("Recorded on this computer: %@.", {NetworkBytes::text(*recorded)}) + " ";
    return text + LFormat("Uploaded: %@.", {uploaded(totals)});
}

std::string NetworkLogCopy::uploaded(const NetworkTotals& totals) {
    if (totals.requests == 0) return L("nothing");
    const std::string amount = NetworkBytes::text(totals.sent);
    if (totals.unmeasured < 1) return amount;
    return LFormat("at least %@", {amount});
}

std::string NetworkLogCopy::totalsLine(const NetworkTotals& totals) {
    return LFormat("%lld requests. Sent %@. Received %@.",
                   {static_cast<long long>(totals.requests), NetworkBytes::text(totals.sent),
                    NetworkBytes::text(totals.received)});
}

std::optional<std::string> NetworkLogCopy::note(const NetworkEntry& entry) {
    if (entry.isLoopback()) return L("This computer only");
    switch (entry.outcome) {
    case NetworkEntry::Outcome::pending: return L("No answer yet");
    case NetworkEntry::Outcome::answered: return std::nullopt;
    case NetworkEntry::Outcome::notSent: return L("Not sent");
    case NetworkEntry::Outcome::failed: return L("Ended without an answer");
    }
    return std::nullopt;
}

std::shared_ptr<NetworkLogModel> NetworkLogModel::make(std::shared_ptr<NetworkRecorder> recorder,
                                                       std::optional<std::filesystem::path> libraryRoot,
                                                       std::optional<std::int64_t> recordedBytes,
                                                       std::shared_ptr<Executor> background, MainExecutor& main) {
    return std::shared_ptr<NetworkLogModel>(new NetworkLogModel(std::move(recorder), std::move(libraryRoot),
                                                                recordedBytes, std::move(background), main));
}

NetworkLogModel::NetworkLogModel(std::shared_ptr<NetworkRecorder> recorder,
                                 std::optional<std::filesystem::path> libraryRoot,
                                 std::optional<std::int64_t> recordedBytes, std::shared_ptr<Executor> background,
                                 MainExecutor& main)
    : recorder_(std::move(recorder)),
      libraryRoot_(std::move(libraryRoot)),
      background_(std::move(background)),
      main_(main),
      recordedBytes_(recordedBytes) {
    load();
}

void NetworkLogModel::load() {
    auto entries = recorder_->allEntries();
    std::reverse(entries.begin(), entries.end());
    entries_ = std::move(entries);
}

void NetworkLogModel::changed() const {
    if (onChange) onChange();
}

void NetworkLogModel::setFilter(std::optional<NetworkFeature> feature) {
    filter_ = feature;
    changed();
}

void NetworkLogModel::refresh() {
    load();
    changed();
    if (!libraryRoot_) return;
    std::weak_ptr<NetworkLogModel> weak = weak_from_this();
    MainExecutor* main = &main_;
    background_->post([weak, main, folder = *libraryRoot_] {
        const auto bytes = LibrarySize::bytes(folder);
        main->post([weak, bytes] {
            if (const auto model = weak.lock()) {
                model->recordedBytes_ = bytes;
                model->changed();
            }
        });
    });
}

std::vector<NetworkEntry> NetworkLogModel::visible() const {
    if (!filter_) return entries_;
    std::vector<NetworkEntry> shown;
    for (const auto& entry : entries_)
        if (entry.feature == *filter_) shown.push_back(entry);
    return shown;
}

std::string NetworkLogModel::rowDetail() const {
    if (entries_.empty() && !recordedBytes_) return NetworkLogCopy::rowDetailEmpty();
    return NetworkLogCopy::counter(recordedBytes_, NetworkTotals(entries_));
}

bool NetworkLogModel::exportCSV(const std::filesystem::path& file) const {
    auto shown = visible();
    std::reverse(shown.begin(), shown.end());
    try {
        writeFileAtomically(file, NetworkLogCSV::make(shown), 0644);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace lumivane
