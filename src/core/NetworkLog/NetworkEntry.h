#pragma once

#include "core/base/Instant.h"
#include "core/base/Uuid.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// Which feature made an outbound request.
enum class NetworkFeature {
    aiKey,
    sync,
    shareLink,
    updates,
    feedback,
    crashReport,
    granola,
    webhook,
    system,
    cloudFolder,
    modelDownload,
    other,
};

namespace network_feature {
const std::array<NetworkFeature, 12>& allCases();
std::string_view rawValue(NetworkFeature feature);
std::optional<NetworkFeature> fromRaw(std::string_view raw);
// The user-facing name, looked up in the current locale.
std::string title(NetworkFeature feature);
// The same name in English, for the CSV file.
std::string_view exportTitle(NetworkFeature feature);
bool carriesMeetingContent(NetworkFeature feature);
} // namespace network_feature

// What an AI request was for.
enum class NetworkPurpose { note, title, tidy, transcript, ask, keyTest, models, crashReport };

namespace network_purpose {
std::string_view rawValue(NetworkPurpose purpose);
std::optional<NetworkPurpose> fromRaw(std::string_view raw);
} // namespace network_purpose

// The record of one outbound request: when, which feature, where, how many bytes, for which meetings
// and how it ended. It never holds what was in the request.
struct NetworkEntry {
    enum class Outcome { pending, answered, notSent, failed };

    Uuid id;
    Instant date;
    NetworkFeature feature = NetworkFeature::other;
    std::string host;
    std::optional<std::int64_t> sent;
    std::optional<std::int64_t> received;
    std::vector<Uuid> meetingIDs;
    std::optional<NetworkPurpose> purpose;
    std::optional<std::string> provider;
    Outcome outcome = Outcome::pending;

    bool operator==(const NetworkEntry&) const = default;

    // Whether a host text names this computer.
    static bool isLoopback(std::string_view host);
    bool isLoopback() const { return isLoopback(host); }
    bool carriesMeetingContent() const;
    // The request left this computer: not to a loopback host and not stopped before it was sent.
    bool leftThisMac() const;

    // The entry's JSON object (keys sorted, absent fields left out, dates at whole seconds).
    nlohmann::json toJSON() const;
    // Reads leniently; nullopt only when "id", "date" or "host" is missing or malformed.
    static std::optional<NetworkEntry> fromJSON(const nlohmann::json& object);
};

namespace network_outcome {
std::string_view rawValue(NetworkEntry::Outcome outcome);
std::optional<NetworkEntry::Outcome> fromRaw(std::string_view raw);
} // namespace network_outcome

// The one way byte counts are shown: decimal units ("1.5 KB"), "not measured" when absent.
struct NetworkBytes {
    static std::string text(std::optional<std::int64_t> bytes);
};

} // namespace lumivane
