#include "app/Notices/NoticeCenter.h"

#include "core/base/AtomicFile.h"
#include "core/json/ISO8601Date.h"
#include "core/json/JSONWriter.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace lumivane {

namespace {

std::vector<RecentMessage> readMessages(const std::filesystem::path& file) {
    std::vector<RecentMessage> messages;
    try {
        const auto text = readRegularFile(file);
        if (!text)
            return messages;
        const auto json = nlohmann::json::parse(*text);
        if (!json.is_object() || json.value("version", 0) != 1 || !json.contains("messages") ||
            !json["messages"].is_array())
            return {};
        for (const auto& entry : json["messages"]) {
            RecentMessage message;
            const auto id = Uuid::parse(entry.at("id").get<std::string>());
            const auto postedAt = ISO8601Date::parse(entry.at("postedAt").get<std::string>());
            if (!id || !postedAt)
                return {};
            message.id = *id;
            message.title = entry.at("title").get<std::string>();
            message.message = entry.at("message").get<std::string>();
            message.kind = entry.value("kind", std::string("info")) == "problem" ? AppNotice::Kind::problem
                                                                                 : AppNotice::Kind::info;
            if (entry.contains("meetingID"))
                message.meetingID = Uuid::parse(entry["meetingID"].get<std::string>());
            message.postedAt = *postedAt;
            messages.push_back(std::move(message));
        }
    } catch (const std::exception&) {
        return {};
    }
    return messages;
}

} // namespace

void NoticeCenter::attach(const std::filesystem::path& recentMessagesFile) {
    store_ = recentMessagesFile;
    auto stored = readMessages(recentMessagesFile);
    for (auto& message : messages_) {
        const bool known = std::any_of(stored.begin(), stored.end(),
                                       [&](const RecentMessage& m) { return m.id == message.id; });
        if (!known)
            stored.push_back(std::move(message));
    }
    std::stable_sort(stored.begin(), stored.end(),
                     [](const RecentMessage& a, const RecentMessage& b) { return a.postedAt < b.postedAt; });
    if (stored.size() > maximumMessages)
        stored.erase(stored.begin(), stored.end() - maximumMessages);
    messages_ = std::move(stored);
}

void NoticeCenter::record(const AppNotice& notice) {
    messages_.push_back(
        RecentMessage{notice.id, notice.title, notice.message, notice.kind, notice.meetingID, now_()});
    if (messages_.size() > maximumMessages)
        messages_.erase(messages_.begin(), messages_.end() - maximumMessages);
    if (notice.action)
        actions_[notice.id] = *notice.action;
    std::erase_if(actions_, [&](const auto& entry) {
        return std::none_of(messages_.begin(), messages_.end(),
                            [&](const RecentMessage& m) { return m.id == entry.first; });
    });
    save();
}

void NoticeCenter::removeMessages(const std::set<Uuid>& meetingIDs) {
    std::erase_if(messages_,
                  [&](const RecentMessage& m) { return m.meetingID && meetingIDs.count(*m.meetingID); });
    save();
}

const AppNotice::Action* NoticeCenter::action(const Uuid& noticeID) const {
    const auto found = actions_.find(noticeID);
    return found == actions_.end() ? nullptr : &found->second;
}

void NoticeCenter::save() const {
    if (!store_)
        return;
    nlohmann::json list = nlohmann::json::array();
    for (const auto& message : messages_) {
        nlohmann::json entry{{"id", message.id.uuidString()},
                             {"title", message.title},
                             {"message", message.message},
                             {"kind", std::string(rawValue(message.kind))},
                             {"postedAt", ISO8601Date::format(message.postedAt)}};
        if (message.meetingID)
            entry["meetingID"] = message.meetingID->uuidString();
        list.push_back(std::move(entry));
    }
    try {
        writeFileAtomically(*store_, writeJSON(nlohmann::json{{"version", 1}, {"messages", list}}));
    } catch (const std::exception&) {
        // Recent messages are a convenience; a full disk must not take the notice away.
    }
}

double visibleSeconds(const AppNotice& notice) {
    if (notice.kind == AppNotice::Kind::problem || notice.needsYouKind || notice.needsAction)
        return 8;
    return notice.action ? 5 : 4;
}

NeedsYouCard needsYouCard(const AppNotice& notice, Instant postedAt) {
    NeedsYouCard card;
    card.kind = notice.needsYouKind.value_or(
        notice.kind == AppNotice::Kind::problem ? NeedsYouKind::problem : NeedsYouKind::attention);
    card.key = notice.noticeKey.value_or("notice:" + notice.title + "\x1f" + notice.message);
    card.title = notice.title;
    card.message = notice.message;
    card.postedAt = postedAt;
    return card;
}

} // namespace lumivane
