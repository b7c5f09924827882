#pragma once

#include "app/Model/AppNotice.h"
#include "core/base/Instant.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumivane {

// One notice as the recent-messages list keeps it.
struct RecentMessage {
    Uuid id;
    std::string title;
    std::string message;
    AppNotice::Kind kind = AppNotice::Kind::info;
    std::optional<Uuid> meetingID;
    Instant postedAt;
};

// The recent notices, kept in "recent-messages.json" once a store is attached. The actions of listed
// notices are remembered by notice identifier so the list can offer them again.
class NoticeCenter {
public:
    static constexpr std::size_t maximumMessages = 50;

    explicit NoticeCenter(std::function<Instant()> now) : now_(std::move(now)) {}

    // Reads the store's file (a missing, damaged or other-version file counts as empty), joins its
    // messages with those recorded so far and saves to it from now on. Never fails.
    void attach(const std::filesystem::path& recentMessagesFile);
    const std::optional<std::filesystem::path>& attachedStore() const { return store_; }

    void record(const AppNotice& notice);
    void removeMessages(const std::set<Uuid>& meetingIDs);

    const std::vector<RecentMessage>& recentMessages() const { return messages_; }
    const AppNotice::Action* action(const Uuid& noticeID) const;

private:
    void save() const;

    std::function<Instant()> now_;
    std::optional<std::filesystem::path> store_;
    std::vector<RecentMessage> messages_;
    std::map<Uuid, AppNotice::Action> actions_;
};

// The countdown of the notice pill on screen.
struct NoticePillCountdown {
    Uuid noticeID;
    double lifetimeSeconds = 4;
    Instant startedAt;
    bool paused = false;
};

// A card on the needs-you board made from a notice that asks something of the user.
struct NeedsYouCard {
    NeedsYouKind kind = NeedsYouKind::attention;
    std::string key;
    std::string title;
    std::string message;
    Instant postedAt;
};

// What the notice area shows: the pill's countdown and the needs-you stack.
struct NoticeBoard {
    std::optional<NoticePillCountdown> pill;
    std::vector<NeedsYouCard> stack;
};

// How long a notice stays on screen.
double visibleSeconds(const AppNotice& notice);
NeedsYouCard needsYouCard(const AppNotice& notice, Instant postedAt);

} // namespace lumivane
