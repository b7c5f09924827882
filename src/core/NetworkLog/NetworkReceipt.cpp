#include "core/NetworkLog/NetworkReceipt.h"

#include "core/Localization/Localization.h"
#include "core/Localization/LocalizedFormat.h"

#include <algorithm>

namespace lumivane {

namespace {

struct Group {
    NetworkFeature feature;
    std::string host;
    std::optional<std::string> provider;
    std::vector<NetworkPurpose> purposes;
    std::int64_t sent = 0;
    bool unmeasured = false;
};

std::string purposePhrase(NetworkPurpose purpose) {
    switch (purpose) {
    case NetworkPurpose::note: return "improve the note";
    case NetworkPurpose::title: return L("suggest a title");
    case NetworkPurpose::tidy: return "tidy a note";
    case NetworkPurpose::transcript: return "polish the transcript";
    case NetworkPurpose::ask: return "answer a question";
    default: return std::string(network_purpose::rawValue(purpose));
    }
}

std::string aiLead(const Group& group) {
    std::string owner = group.provider ? "your " + *group.provider + " key" : "your AI key";
    std::vector<NetworkPurpose> purposes;
    for (const auto purpose : group.purposes)
        if (purpose != NetworkPurpose::keyTest && purpose != NetworkPurpose::models &&
            purpose != NetworkPurpose::crashReport)
            purposes.push_back(purpose);
    if (purposes.size() == 1 && purposes[0] == NetworkPurpose::note)
        return LFormat("The note was improved with %@", {owner});
    owner[0] = 'Y';
    if (purposes.empty()) return LFormat("%@ was used", {owner});
    std::vector<std::string> phrases;
    for (const auto purpose : purposes) phrases.push_back(purposePhrase(purpose));
    return LFormat("%@ was used to %@", {owner, joinedAsList(phrases)});
}

std::string groupLine(const Group& group) {
    std::string amount;
    if (!group.unmeasured) amount = NetworkBytes::text(group.sent);
    else if (group.sent != 0) amount = "at least " + NetworkBytes::text(group.sent);
    else amount = "an unmeasured amount";
    const std::string base = LFormat("%@ sent to %@", {amount, group.host});
    switch (group.feature) {
    case NetworkFeature::aiKey: return aiLead(group) + ": " + base;
    case NetworkFeature::sync: return LFormat("Your other devices were kept in step: %@", {base});
    case NetworkFeature::shareLink: return LFormat("A share link was made or changed: %@", {base});
    case NetworkFeature::feedback: return LFormat("A message was sent to Lumivane: %@", {base});
    case NetworkFeature::webhook: return LFormat("Your webhook was called: %@", {base});
    case NetworkFeature::cloudFolder:
        if (group.host == NetworkLocationNames::networkDrive) return L("A copy was saved on a network drive.");
        return LFormat("A copy was saved in a folder that syncs to %@.", {group.host});
    default: return LFormat("Something else went out: %@", {base});
    }
}

std::string backgroundPhrase(const NetworkEntry& entry) {
    switch (entry.feature) {
    case NetworkFeature::aiKey:
        return entry.purpose == NetworkPurpose::models ? "a refresh of your AI model list" : "a test of your AI key";
    case NetworkFeature::updates: return "an update check";
    case NetworkFeature::granola: return "a Granola import";
    case NetworkFeature::system: return "a download the system made for speech";
    case NetworkFeature::modelDownload: return "a download of the note-writing model";
    default: return "another request";
    }
}

} // namespace

std::string joinedAsList(const std::vector<std::string>& items) {
    if (items.empty()) return {};
    if (items.size() == 1) return items[0];
    if (items.size() == 2) return items[0] + " and " + items[1];
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? ", and " : ", ";
        out += items[i];
    }
    return out;
}

std::string NetworkLocationNames::name(const CloudLocation& location) {
    if (const auto* provider = std::get_if<CloudLocation::Provider>(&location.kind)) return provider->name;
    if (std::holds_alternative<CloudLocation::NetworkDrive>(location.kind)) return networkDrive;
    return theCloud;
}

const std::string& NetworkReceipt::nothingLeftLine() {
    static const std::string line = L("Lumivane sent nothing while this meeting was recorded and written.");
    return line;
}

std::optional<NetworkReceipt> NetworkReceipt::make(const Uuid& meetingID, Instant startedAt,
                                                   std::optional<Instant> readyAt, Instant coveredSince,
                                                   const std::vector<NetworkEntry>& entries) {
    if (!readyAt || startedAt < coveredSince || *readyAt < startedAt) return std::nullopt;
    std::vector<const NetworkEntry*> relevant;
    for (const auto& entry : entries) {
        if (entry.isLoopback() || entry.outcome == NetworkEntry::Outcome::notSent) continue;
        const bool forThisMeeting =
            std::find(entry.meetingIDs.begin(), entry.meetingIDs.end(), meetingID) != entry.meetingIDs.end();
        const bool duringIt = entry.meetingIDs.empty() && entry.date >= startedAt && entry.date <= *readyAt;
        if (forThisMeeting || duringIt) relevant.push_back(&entry);
    }
    if (relevant.empty()) return NetworkReceipt{Kind::nothingLeft, {nothingLeftLine()}};

    std::vector<Group> groups;
    std::vector<std::string> keys;
    std::vector<const NetworkEntry*> background;
    for (const auto* entry : relevant) {
        if (!entry->carriesMeetingContent()) {
            background.push_back(entry);
            continue;
        }
        const std::string key = std::string(network_feature::rawValue(entry->feature)) + "|" + entry->host;
        auto found = std::find(keys.begin(), keys.end(), key);
        Group* group;
        if (found == keys.end()) {
            keys.push_back(key);
            groups.push_back(Group{entry->feature, entry->host, entry->provider, {}, 0, false});
            group = &groups.back();
        } else {
            group = &groups[static_cast<std::size_t>(found - keys.begin())];
        }
        if (entry->purpose &&
            std::find(group->purposes.begin(), group->purposes.end(), *entry->purpose) == group->purposes.end())
            group->purposes.push_back(*entry->purpose);
        if (entry->sent) group->sent += *entry->sent;
        else group->unmeasured = true;
        if (!group->provider) group->provider = entry->provider;
    }

    NetworkReceipt receipt;
    if (groups.empty()) {
        receipt.lines.push_back(L("Lumivane sent nothing about this meeting."));
    } else {
        for (const auto& group : groups) receipt.lines.push_back(groupLine(group));
    }
    if (!background.empty()) {
        std::vector<std::string> phrases;
        for (const auto* entry : background) {
            auto phrase = backgroundPhrase(*entry);
            if (std::find(phrases.begin(), phrases.end(), phrase) == phrases.end()) phrases.push_back(phrase);
        }
        const std::string count =
            LFormat("%lld other requests", {static_cast<long long>(background.size())});
        receipt.lines.push_back(LFormat(
            "Lumivane also made %@ in that time: %@. None of them carried this meeting.", {count, joinedAsList(phrases)}));
    }
    receipt.kind = groups.empty() ? Kind::nothingFromMeeting : Kind::sent;
    return receipt;
}

} // namespace lumivane
