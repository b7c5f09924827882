#include "core/NetworkLog/NetworkRecorder.h"

#include "core/NetworkLog/NetworkReceipt.h"
#include "core/base/AtomicFile.h"
#include "core/base/InternetDate.h"
#include "core/json/ISO8601Date.h"
#include "core/concurrency/SerialExecutor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>
#include <unordered_set>

namespace lumivane {

namespace {

constexpr double retentionSeconds = 7'776'000.0;
constexpr auto saveDelay = std::chrono::milliseconds(500);

thread_local std::optional<std::vector<Uuid>> boundMeetings;

Instant systemNow() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return Instant::fromSecondsSince1970(std::chrono::duration<double>(since).count());
}

// The queue of delayed log saves, shared by every recorder of the process. Never destroyed, so a
// save that outlives its recorder (it holds it weakly) never joins a thread from inside itself.
SerialExecutor& saveQueue() {
    static auto* queue = new SerialExecutor("lumivane.network-log");
    return *queue;
}

std::string trimmed(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t start = 0, end = text.size();
    while (start < end && isSpace(text[start])) ++start;
    while (end > start && isSpace(text[end - 1])) --end;
    return std::string(text.substr(start, end - start));
}

std::string lowercasedAscii(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

struct StoredLog {
    Instant coveredSince;
    std::vector<NetworkEntry> entries;
    std::map<Uuid, Instant> readyAt;
};

std::optional<StoredLog> decodeStored(const std::string& bytes) {
    const auto json = nlohmann::json::parse(bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    const auto version = json.find("version");
    const auto covered = json.find("coveredSince");
    const auto entries = json.find("entries");
    const auto readyAt = json.find("readyAt");
    if (version == json.end() || !version->is_number_integer() || covered == json.end() || !covered->is_string() ||
        entries == json.end() || !entries->is_array() || readyAt == json.end() || !readyAt->is_object())
        return std::nullopt;
    StoredLog stored;
    const auto coveredSince = parseInternetDate(covered->get<std::string>());
    if (!coveredSince) return std::nullopt;
    stored.coveredSince = *coveredSince;
    for (const auto& element : *entries) {
        auto entry = NetworkEntry::fromJSON(element);
        if (!entry) return std::nullopt;
        stored.entries.push_back(std::move(*entry));
    }
    for (const auto& [key, value] : readyAt->items()) {
        if (!value.is_string()) return std::nullopt;
        const auto date = parseInternetDate(value.get<std::string>());
        if (!date) return std::nullopt;
        if (const auto id = Uuid::parse(key)) stored.readyAt[*id] = *date;
    }
    return stored;
}

} // namespace

void NetworkCall::finish(std::optional<std::int64_t> received, NetworkEntry::Outcome outcome) const {
    if (recorder) recorder->finish(id, received, outcome);
}

NetworkTotals::NetworkTotals(const std::vector<NetworkEntry>& entries) {
    for (const auto& entry : entries) {
        if (entry.isLoopback() || entry.outcome == NetworkEntry::Outcome::notSent) continue;
        ++requests;
        if (entry.sent) sent += *entry.sent;
        else ++unmeasured;
        if (entry.received) received += *entry.received;
    }
}

NetworkRecorder::ScopeBinding::ScopeBinding(std::vector<Uuid> ids) : previous_(boundMeetings), bound_(true) {
    boundMeetings = std::move(ids);
}

NetworkRecorder::ScopeBinding::ScopeBinding(const RunContext& context) {
    if (const auto* scope = context.get<MeetingsInScope>()) {
        previous_ = boundMeetings;
        boundMeetings = scope->ids;
        bound_ = true;
    }
}

NetworkRecorder::ScopeBinding::~ScopeBinding() {
    if (bound_) boundMeetings = std::move(previous_);
}

RunContext NetworkRecorder::withMeetings(const RunContext& context, std::vector<Uuid> ids) {
    return context.with(MeetingsInScope{std::move(ids)});
}

std::vector<Uuid> NetworkRecorder::meetingsInScope(const RunContext* context) {
    if (context)
        if (const auto* scope = context->get<MeetingsInScope>()) return scope->ids;
    return boundMeetings.value_or(std::vector<Uuid>{});
}

std::shared_ptr<NetworkRecorder> NetworkRecorder::shared() {
    static const std::shared_ptr<NetworkRecorder> recorder = make();
    return recorder;
}

std::shared_ptr<NetworkRecorder> NetworkRecorder::make(TimeSource clock) {
    return std::shared_ptr<NetworkRecorder>(new NetworkRecorder(clock ? std::move(clock) : TimeSource(systemNow)));
}

NetworkRecorder::NetworkRecorder(TimeSource clock) : clock_(std::move(clock)), coveredSince_(clock_()) {}

NetworkRecorder::~NetworkRecorder() = default;

std::filesystem::path NetworkRecorder::standardDirectory() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return std::filesystem::path(data) / "lumivane";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "lumivane";
    return std::filesystem::temp_directory_path() / "lumivane";
}

std::string NetworkRecorder::cleanHost(std::string_view host) {
    std::string clean = trimmed(host);
    if (clean.empty()) return "unknown";
    if (clean.find(' ') != std::string::npos) return clean;
    if (clean.find('.') != std::string::npos || clean.find(':') != std::string::npos) return lowercasedAscii(clean);
    if (lowercasedAscii(clean) == "localhost") return "localhost";
    return clean;
}

std::vector<Uuid> NetworkRecorder::meetingIDsForNewEntry(const std::vector<Uuid>& meetings) const {
    std::vector<Uuid> all = meetings;
    const auto scoped = meetingsInScope();
    all.insert(all.end(), scoped.begin(), scoped.end());
    std::vector<Uuid> unique;
    std::unordered_set<Uuid> seen;
    for (const auto& id : all)
        if (seen.insert(id).second) unique.push_back(id);
    if (unique.size() > meetingIDLimit) unique.erase(unique.begin(), unique.end() - meetingIDLimit);
    return unique;
}

NetworkCall NetworkRecorder::begin(NetworkFeature feature, std::string_view host, std::optional<std::int64_t> sent,
                                   const std::vector<Uuid>& meetings, std::optional<NetworkPurpose> purpose,
                                   std::optional<std::string> provider) {
    NetworkEntry entry;
    entry.meetingIDs = meetingIDsForNewEntry(meetings);
    entry.date = clock_();
    entry.host = cleanHost(host);
    entry.id = Uuid::random();
    entry.feature = feature;
    entry.sent = sent;
    entry.purpose = purpose;
    entry.provider = std::move(provider);
    entry.outcome = NetworkEntry::Outcome::pending;
    const Uuid id = entry.id;
    {
        std::lock_guard guard(lock_);
        entries_.push_back(std::move(entry));
        pruneLocked(clock_());
    }
    scheduleSave();
    return NetworkCall{shared_from_this(), id};
}

void NetworkRecorder::finish(const Uuid& id, std::optional<std::int64_t> received, NetworkEntry::Outcome outcome) {
    {
        std::lock_guard guard(lock_);
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if (it->id != id) continue;
            it->received = received;
            it->outcome = outcome;
            if (outcome == NetworkEntry::Outcome::notSent) it->sent = 0;
            break;
        }
    }
    scheduleSave();
}

std::optional<NetworkCall> NetworkRecorder::recordUnmeasured(NetworkFeature feature, std::string_view host,
                                                             const std::vector<Uuid>& meetings,
                                                             std::optional<NetworkPurpose> purpose,
                                                             double coalescingWithin) {
    if (coalescingWithin > 0) {
        const std::string clean = cleanHost(host);
        const Instant now = clock_();
        std::lock_guard guard(lock_);
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if (it->feature != feature || it->host != clean || it->meetingIDs != meetings) continue;
            if (now - it->date < coalescingWithin) return std::nullopt;
            break;
        }
    }
    auto call = begin(feature, host, std::nullopt, meetings, purpose, std::nullopt);
    call.finish(std::nullopt, NetworkEntry::Outcome::answered);
    return call;
}

void NetworkRecorder::pruneLocked(Instant now) {
    const Instant cutoff = now - retentionSeconds;
    std::optional<Instant> lastDropped;
    const auto firstKept =
        std::find_if(entries_.begin(), entries_.end(), [&](const NetworkEntry& entry) { return entry.date >= cutoff; });
    if (firstKept != entries_.begin()) {
        lastDropped = std::prev(firstKept)->date;
        entries_.erase(entries_.begin(), firstKept);
    }
    if (entries_.size() > entryLimit) {
        const auto excess = static_cast<std::ptrdiff_t>(entries_.size() - entryLimit);
        const Instant dropped = entries_[static_cast<std::size_t>(excess - 1)].date;
        lastDropped = lastDropped ? std::max(*lastDropped, dropped) : dropped;
        entries_.erase(entries_.begin(), entries_.begin() + excess);
    }
    if (lastDropped) coveredSince_ = std::max(*lastDropped, coveredSince_);
    std::erase_if(readyAt_, [&](const auto& pair) { return pair.second < cutoff; });
}

void NetworkRecorder::noteWritten(const Uuid& meetingID, std::optional<Instant> at) {
    {
        std::lock_guard guard(lock_);
        readyAt_[meetingID] = at ? *at : clock_();
    }
    scheduleSave();
}

std::optional<Instant> NetworkRecorder::noteWrittenAt(const Uuid& meetingID) const {
    std::lock_guard guard(lock_);
    const auto found = readyAt_.find(meetingID);
    if (found == readyAt_.end()) return std::nullopt;
    return found->second;
}

Instant NetworkRecorder::coveredFrom() const {
    std::lock_guard guard(lock_);
    return coveredSince_;
}

std::vector<NetworkEntry> NetworkRecorder::allEntries() const {
    std::lock_guard guard(lock_);
    return entries_;
}

std::optional<NetworkReceipt> NetworkRecorder::receipt(const Uuid& meetingID, Instant startedAt) const {
    std::vector<NetworkEntry> entries;
    std::optional<Instant> readyAt;
    Instant coveredSince;
    {
        std::lock_guard guard(lock_);
        entries = entries_;
        if (const auto found = readyAt_.find(meetingID); found != readyAt_.end()) readyAt = found->second;
        coveredSince = coveredSince_;
    }
    return NetworkReceipt::make(meetingID, startedAt, readyAt, coveredSince, entries);
}

std::optional<NetworkReceipt> NetworkRecorder::receipt(const MeetingMetadata& meeting) const {
    return receipt(meeting.id, meeting.startedAt);
}

NetworkTotals NetworkRecorder::totals(const std::optional<std::vector<NetworkEntry>>& entries) const {
    if (entries) return NetworkTotals(*entries);
    return NetworkTotals(allEntries());
}

void NetworkRecorder::attachStore(const std::filesystem::path& directory) {
    const auto file = directory / fileName;
    try {
        createPrivateDirectories(directory, 0700);
    } catch (const std::exception&) {
        // Best effort: the write that follows fails quietly as well, and the log stays in memory.
    }
    std::optional<StoredLog> stored;
    bool attach = true;
    try {
        if (const auto bytes = readRegularFile(file)) {
            stored = decodeStored(*bytes);
            if (!stored) {
                std::error_code ignored;
                std::filesystem::remove(directory / damagedFileName, ignored);
                std::filesystem::rename(file, directory / damagedFileName, ignored);
            }
        }
    } catch (const std::exception&) {
        // A log that exists but cannot be read is a record of what left the computer: move it aside
        // rather than overwrite it, and when even that is impossible keep the new log in memory only.
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(directory / unreadableFileName))) {
            attach = false;
        } else {
            std::filesystem::rename(file, directory / unreadableFileName, error);
            if (error) attach = false;
        }
    }
    {
        std::lock_guard guard(lock_);
        if (attach) fileURL_ = file;
        if (stored) {
            std::vector<NetworkEntry> merged = std::move(stored->entries);
            merged.insert(merged.end(), entries_.begin(), entries_.end());
            entries_ = std::move(merged);
            std::map<Uuid, Instant> ready = std::move(stored->readyAt);
            for (const auto& [id, date] : readyAt_) ready[id] = date;
            readyAt_ = std::move(ready);
            coveredSince_ = std::min(coveredSince_, stored->coveredSince);
        }
        pruneLocked(clock_());
    }
    scheduleSave();
}

void NetworkRecorder::scheduleSave() {
    {
        std::lock_guard guard(lock_);
        if (!fileURL_ || saveScheduled_) return;
        saveScheduled_ = true;
    }
    std::weak_ptr<NetworkRecorder> weak = weak_from_this();
    saveQueue().post([weak] {
        std::this_thread::sleep_for(saveDelay);
        if (const auto recorder = weak.lock()) recorder->writeNow();
    });
}

void NetworkRecorder::flush() {
    writeNow();
}

void NetworkRecorder::writeNow() {
    nlohmann::json snapshot = nlohmann::json::object();
    std::optional<std::filesystem::path> file;
    {
        std::lock_guard guard(lock_);
        saveScheduled_ = false;
        file = fileURL_;
        if (!file) return;
        snapshot["version"] = 1;
        snapshot["coveredSince"] = ISO8601Date::format(coveredSince_);
        auto entries = nlohmann::json::array();
        for (const auto& entry : entries_) entries.push_back(entry.toJSON());
        snapshot["entries"] = std::move(entries);
        auto ready = nlohmann::json::object();
        for (const auto& [id, date] : readyAt_) ready[id.uuidString()] = ISO8601Date::format(date);
        snapshot["readyAt"] = std::move(ready);
    }
    std::string bytes;
    try {
        bytes = snapshot.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const std::exception&) {
        return;
    }
    std::lock_guard write(writeLock_);
    try {
        writeFileAtomically(*file, bytes, 0600);
        ::chmod(file->c_str(), 0600);
    } catch (const std::exception&) {
        // Best effort; the next change tries again.
    }
}

} // namespace lumivane
