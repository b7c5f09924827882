#include "core/NetworkLog/NetworkEntry.h"

#include "core/base/InternetDate.h"
#include "core/json/ISO8601Date.h"
#include "core/Localization/Localization.h"
#include "core/Localization/LocalizedFormat.h"

#include <cmath>
#include <cstdio>

namespace lumivane {

namespace {

struct FeatureRow {
    NetworkFeature feature;
    std::string_view raw;
    const char* title;
    bool carriesMeetingContent;
};

constexpr FeatureRow featureRows[] = {
    {NetworkFeature::aiKey, "aiKey", "Your AI key", true},
    {NetworkFeature::sync, "sync", "Sync", true},
    {NetworkFeature::shareLink, "shareLink", "Share links", true},
    {NetworkFeature::updates, "updates", "Updates", false},
    {NetworkFeature::feedback, "feedback", "Feedback", true},
    {NetworkFeature::crashReport, "crashReport", "Crash reports", false},
    {NetworkFeature::granola, "granola", "Granola import", false},
    {NetworkFeature::webhook, "webhook", "Webhook", true},
    {NetworkFeature::system, "system", "System downloads", false},
    {NetworkFeature::cloudFolder, "cloudFolder", "Cloud folder", true},
    {NetworkFeature::modelDownload, "modelDownload", "Model download", false},
    {NetworkFeature::other, "other", "Other", true},
};

const FeatureRow& row(NetworkFeature feature) {
    return featureRows[static_cast<std::size_t>(feature)];
}

constexpr std::string_view purposeNames[] = {"note", "title", "tidy", "transcript", "ask", "keyTest", "models",
                                             "crashReport"};
constexpr std::string_view outcomeNames[] = {"pending", "answered", "notSent", "failed"};

std::string lowercasedAscii(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::optional<std::int64_t> readInt64(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) return std::nullopt;
    if (found->is_number_integer()) return found->get<std::int64_t>();
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        if (value <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(value);
    }
    return std::nullopt;
}

} // namespace

const std::array<NetworkFeature, 12>& network_feature::allCases() {
    static const std::array<NetworkFeature, 12> cases = {
        NetworkFeature::aiKey,       NetworkFeature::sync,        NetworkFeature::shareLink,
        NetworkFeature::updates,     NetworkFeature::feedback,    NetworkFeature::crashReport,
        NetworkFeature::granola,     NetworkFeature::webhook,     NetworkFeature::system,
        NetworkFeature::cloudFolder, NetworkFeature::modelDownload, NetworkFeature::other};
    return cases;
}

std::string_view network_feature::rawValue(NetworkFeature feature) {
    return row(feature).raw;
}

std::optional<NetworkFeature> network_feature::fromRaw(std::string_view raw) {
    for (const auto& each : featureRows)
        if (each.raw == raw) return each.feature;
    return std::nullopt;
}

std::string network_feature::title(NetworkFeature feature) {
    return L(row(feature).title);
}

std::string_view network_feature::exportTitle(NetworkFeature feature) {
    return row(feature).title;
}

bool network_feature::carriesMeetingContent(NetworkFeature feature) {
    return row(feature).carriesMeetingContent;
}

std::string_view network_purpose::rawValue(NetworkPurpose purpose) {
    return purposeNames[static_cast<std::size_t>(purpose)];
}

std::optional<NetworkPurpose> network_purpose::fromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < std::size(purposeNames); ++i)
        if (purposeNames[i] == raw) return static_cast<NetworkPurpose>(i);
    return std::nullopt;
}

std::string_view network_outcome::rawValue(NetworkEntry::Outcome outcome) {
    return outcomeNames[static_cast<std::size_t>(outcome)];
}

std::optional<NetworkEntry::Outcome> network_outcome::fromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < std::size(outcomeNames); ++i)
        if (outcomeNames[i] == raw) return static_cast<NetworkEntry::Outcome>(i);
    return std::nullopt;
}

bool NetworkEntry::isLoopback(std::string_view host) {
    const std::string lower = lowercasedAscii(host);
    if (lower == "localhost" || lower.ends_with(".localhost") || lower == "::1" || lower == "[::1]") return true;
    std::vector<std::string> pieces;
    std::string piece;
    for (const char c : lower) {
        if (c == '.') {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) pieces.push_back(piece);
    if (pieces.size() != 4 || pieces[0] != "127") return false;
    for (const auto& each : pieces) {
        if (each.size() > 3) return false;
        int value = 0;
        for (const char c : each) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255) return false;
    }
    return true;
}

bool NetworkEntry::carriesMeetingContent() const {
    if (!network_feature::carriesMeetingContent(feature)) return false;
    if (feature == NetworkFeature::aiKey && purpose &&
        (*purpose == NetworkPurpose::keyTest || *purpose == NetworkPurpose::models))
        return false;
    return true;
}

bool NetworkEntry::leftThisMac() const {
    return !isLoopback() && outcome != Outcome::notSent;
}

nlohmann::json NetworkEntry::toJSON() const {
    nlohmann::json object = nlohmann::json::object();
    object["id"] = id.uuidString();
    object["date"] = ISO8601Date::format(date);
    object["feature"] = std::string(network_feature::rawValue(feature));
    object["host"] = host;
    if (sent) object["sent"] = *sent;
    if (received) object["received"] = *received;
    auto ids = nlohmann::json::array();
    for (const auto& meeting : meetingIDs) ids.push_back(meeting.uuidString());
    object["meetingIDs"] = std::move(ids);
    if (purpose) object["purpose"] = std::string(network_purpose::rawValue(*purpose));
    if (provider) object["provider"] = *provider;
    object["outcome"] = std::string(network_outcome::rawValue(outcome));
    return object;
}

std::optional<NetworkEntry> NetworkEntry::fromJSON(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    NetworkEntry entry;
    const auto id = object.find("id");
    const auto date = object.find("date");
    const auto host = object.find("host");
    if (id == object.end() || !id->is_string() || date == object.end() || !date->is_string() ||
        host == object.end() || !host->is_string())
        return std::nullopt;
    const auto parsedID = Uuid::parse(id->get<std::string>());
    const auto parsedDate = parseInternetDate(date->get<std::string>());
    if (!parsedID || !parsedDate) return std::nullopt;
    entry.id = *parsedID;
    entry.date = *parsedDate;
    entry.host = host->get<std::string>();

    const auto feature = object.find("feature");
    entry.feature = NetworkFeature::other;
    if (feature != object.end() && feature->is_string())
        entry.feature = network_feature::fromRaw(feature->get<std::string>()).value_or(NetworkFeature::other);
    entry.sent = readInt64(object, "sent");
    entry.received = readInt64(object, "received");
    const auto ids = object.find("meetingIDs");
    if (ids != object.end() && ids->is_array()) {
        std::vector<Uuid> meetings;
        bool allRead = true;
        for (const auto& element : *ids) {
            const auto parsed = element.is_string() ? Uuid::parse(element.get<std::string>()) : std::nullopt;
            if (!parsed) {
                allRead = false;
                break;
            }
            meetings.push_back(*parsed);
        }
        if (allRead) entry.meetingIDs = std::move(meetings);
    }
    const auto purpose = object.find("purpose");
    if (purpose != object.end() && purpose->is_string())
        entry.purpose = network_purpose::fromRaw(purpose->get<std::string>());
    const auto provider = object.find("provider");
    if (provider != object.end() && provider->is_string()) entry.provider = provider->get<std::string>();
    const auto outcome = object.find("outcome");
    entry.outcome = Outcome::failed;
    if (outcome != object.end() && outcome->is_string())
        entry.outcome = network_outcome::fromRaw(outcome->get<std::string>()).value_or(Outcome::failed);
    return entry;
}

std::string NetworkBytes::text(std::optional<std::int64_t> bytes) {
    if (!bytes) return "not measured";
    const std::int64_t n = *bytes;
    if (n <= 999) return n == 1 ? "1 byte" : std::to_string(n) + " bytes";
    static const char* units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(n) / 1000.0;
    std::size_t unit = 0;
    while (value >= 1000.0 && unit + 1 < std::size(units)) {
        value /= 1000.0;
        ++unit;
    }
    const double whole = std::round(value);
    char buffer[64];
    if (value < 10.0 && whole != value) {
        // Written by hand so the decimal separator is a point whatever the process locale.
        const long long tenths = std::llround(value * 10.0);
        std::snprintf(buffer, sizeof buffer, "%lld.%lld %s", tenths / 10, tenths % 10, units[unit]);
    } else {
        std::snprintf(buffer, sizeof buffer, "%lld %s", static_cast<long long>(whole), units[unit]);
    }
    return buffer;
}

} // namespace lumivane
