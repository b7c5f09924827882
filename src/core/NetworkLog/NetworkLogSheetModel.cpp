#include "core/NetworkLog/NetworkLogSheetModel.h"

#include "core/Localization/Localization.h"

#include <clocale>
#include <map>
#include <mutex>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

namespace lumivane {

namespace {

icu::Locale currentLocale() {
    const char* current = std::setlocale(LC_TIME, nullptr);
    if (current && *current && std::string_view(current) != "C" && std::string_view(current) != "POSIX") {
        std::string name(current);
        return icu::Locale(name.substr(0, name.find('.')).c_str());
    }
    return icu::Locale::getDefault();
}

std::unique_ptr<icu::SimpleDateFormat> makeFormatter(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status))
        return nullptr;
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("MMMdjmm"), status);
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status))
        return nullptr;
    return format;
}

std::string formatted(icu::SimpleDateFormat& format, Instant date) {
    icu::UnicodeString text;
    format.format(static_cast<UDate>(date.secondsSince1970() * 1000.0), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

const std::string& once(const char* english) {
    static std::mutex lock;
    static std::map<const char*, std::string> texts;
    std::lock_guard guard(lock);
    auto found = texts.find(english);
    if (found == texts.end())
        found = texts.emplace(english, L(english)).first;
    return found->second;
}

} // namespace

NetworkLogSheetModel::NetworkLogSheetModel(std::shared_ptr<NetworkLogModel> log) : log_(std::move(log)) {}

const std::vector<NetworkLogColumn>& NetworkLogSheetModel::columns() {
    static const std::vector<NetworkLogColumn> list{
        {L("When"), 118, false}, {L("Feature"), 116, false}, {L("Address"), 0, false},
        {L("Sent"), 76, true},   {L("Received"), 76, true},
    };
    return list;
}

std::vector<NetworkLogFilterChoice> NetworkLogSheetModel::filterChoices() {
    std::vector<NetworkLogFilterChoice> choices{{std::nullopt, allFeatures()}};
    for (auto feature : network_feature::allCases())
        choices.push_back({feature, network_feature::title(feature)});
    return choices;
}

std::string NetworkLogSheetModel::dateText(Instant date, std::string_view localeName) {
    if (!localeName.empty()) {
        auto format = makeFormatter(icu::Locale(std::string(localeName).c_str()));
        return format ? formatted(*format, date) : std::string();
    }
    // One formatter for every sheet, made on first use for the user's locale.
    static std::mutex lock;
    static const auto shared = makeFormatter(currentLocale());
    std::lock_guard guard(lock);
    return shared ? formatted(*shared, date) : std::string();
}

std::string NetworkLogSheetModel::bytesText(const std::optional<std::int64_t>& bytes) {
    // Shown verbatim, as the column's other figures are.
    return bytes ? NetworkBytes::text(bytes) : "unknown";
}

NetworkLogRow NetworkLogSheetModel::row(const NetworkEntry& entry) {
    return {entry.id,
            dateText(entry.date),
            network_feature::title(entry.feature),
            entry.host,
            NetworkLogCopy::note(entry),
            bytesText(entry.sent),
            bytesText(entry.received)};
}

const std::string& NetworkLogSheetModel::allFeatures() {
    return once("All features");
}
const std::string& NetworkLogSheetModel::doneTitle() {
    // Looked up under a key of its own: "Done" as a button differs from the finished state of a to-do.
    static const std::string text = [] {
        auto found = localizedText("lumivane-core", "common.done.button");
        return found == "common.done.button" ? std::string("Done") : found;
    }();
    return text;
}
const std::string& NetworkLogSheetModel::exportAccessibilityLabel() {
    return once("Export the network log as a CSV file");
}

std::string NetworkLogSheetModel::counter() const {
    return NetworkLogCopy::counter(log_->recordedBytes(), NetworkTotals(log_->entries()));
}

bool NetworkLogSheetModel::showsFilterRow() const {
    return !log_->entries().empty();
}

std::string NetworkLogSheetModel::totals() const {
    return NetworkLogCopy::totalsLine(NetworkTotals(log_->visible()));
}

std::vector<NetworkLogRow> NetworkLogSheetModel::rows() const {
    std::vector<NetworkLogRow> out;
    for (const auto& entry : log_->visible())
        out.push_back(row(entry));
    return out;
}

bool NetworkLogSheetModel::showsTable() const {
    return !log_->visible().empty();
}

std::string NetworkLogSheetModel::emptyTitle() const {
    return log_->filter() ? NetworkLogCopy::emptyFiltered() : NetworkLogCopy::emptyTitle();
}

std::optional<std::string> NetworkLogSheetModel::emptyDetail() const {
    if (log_->filter())
        return std::nullopt;
    return NetworkLogCopy::emptyDetail();
}

bool NetworkLogSheetModel::canExport() const {
    return !log_->visible().empty();
}

const std::string& NetworkLogSettingsRowCopy::showTitle() {
    return once("Show\u2026");
}
const std::string& NetworkLogSettingsRowCopy::showAccessibilityLabel() {
    return once("Show the network log");
}

} // namespace lumivane
