#include "app/CrashRecovery/CrashRecoveryController.h"

#include "audio/AudioCaptureRecovery.h"
#include "audio/AudioFileInspector.h"
#include "audio/CaptureError.h"
#include "audio/WaveFileSink.h"
#include "core/base/AtomicFile.h"
#include "core/concurrency/SystemClock.h"
#include "core/json/ISO8601Date.h"
#include "core/json/JSONWriter.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace lumivane {

namespace {

constexpr std::int64_t maximumAttempts = 3;
constexpr double framesPerSecond = 16000;

std::optional<Instant> optionalDate(const nlohmann::json& object, const char* key, bool& valid) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string()) {
        valid = false;
        return std::nullopt;
    }
    const auto date = ISO8601Date::parse(found->get<std::string>());
    if (!date)
        valid = false;
    return date;
}

Instant requiredDate(const nlohmann::json& object, const char* key, bool& valid) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        valid = false;
        return {};
    }
    const auto date = ISO8601Date::parse(found->get<std::string>());
    if (!date)
        valid = false;
    return date.value_or(Instant{});
}

// The thrown error's type name only: its message may hold a path of the user's library.
std::string errorTypeName(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                      std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    if (const auto colon = name.rfind("::"); colon != std::string::npos)
        name = name.substr(colon + 2);
    return name;
}

bool interrupted(MeetingStatus status) {
    return status == MeetingStatus::recording || status == MeetingStatus::paused;
}

} // namespace

// --- The entries file ---

std::vector<CrashRecoveryEntry> CrashRecoveryStore::load() const {
    const auto bytes = readRegularFile(url);
    if (!bytes)
        return {};
    const auto decoded = nlohmann::json::parse(*bytes, nullptr, false);
    if (!decoded.is_array())
        return {};
    std::vector<CrashRecoveryEntry> entries;
    for (const auto& object : decoded) {
        if (!object.is_object())
            return {};
        bool valid = true;
        CrashRecoveryEntry entry;
        const auto id = object.find("id");
        const auto attempts = object.find("attempts");
        if (id == object.end() || !id->is_string() || attempts == object.end() || !attempts->is_number_integer())
            return {};
        const auto parsed = Uuid::parse(id->get<std::string>());
        if (!parsed)
            return {};
        entry.meetingID = *parsed;
        entry.attempts = attempts->get<std::int64_t>();
        entry.startedAt = requiredDate(object, "startedAt", valid);
        entry.detectedAt = requiredDate(object, "detectedAt", valid);
        entry.assembledAt = optionalDate(object, "assembledAt", valid);
        entry.openedAt = optionalDate(object, "openedAt", valid);
        entry.dismissedAt = optionalDate(object, "dismissedAt", valid);
        if (!valid)
            return {};
        entries.push_back(entry);
    }
    return entries;
}

void CrashRecoveryStore::save(const std::vector<CrashRecoveryEntry>& entries) const {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& entry : entries) {
        nlohmann::json object = {{"id", entry.meetingID.uuidString()},
                                 {"startedAt", ISO8601Date::format(entry.startedAt)},
                                 {"detectedAt", ISO8601Date::format(entry.detectedAt)},
                                 {"attempts", entry.attempts}};
        if (entry.assembledAt)
            object["assembledAt"] = ISO8601Date::format(*entry.assembledAt);
        if (entry.openedAt)
            object["openedAt"] = ISO8601Date::format(*entry.openedAt);
        if (entry.dismissedAt)
            object["dismissedAt"] = ISO8601Date::format(*entry.dismissedAt);
        array.push_back(std::move(object));
    }
    try {
        const std::string text = writeJSON(array);
        try {
            createPrivateDirectories(url.parent_path());
        } catch (const std::exception&) {
            // The write below is tried anyway.
        }
        writeFileAtomically(url, text);
    } catch (const std::exception&) {
        // The list in memory stays in use; the next change writes again.
    }
}

// --- The audio rebuild ---

std::vector<std::filesystem::path> CrashAudioRecovery::chunkedTargets(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> targets;
    std::error_code error;
    std::filesystem::directory_iterator listing(folder, error);
    if (error)
        return {};
    for (const auto& item : listing) {
        const std::string name = item.path().filename().string();
        static const std::string suffix = ".chunks";
        if (name.size() <= 1 + suffix.size() || name.front() != '.' ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string base = name.substr(1, name.size() - 1 - suffix.size());
        const auto target = folder / (base + ".wav");
        if (AudioCaptureRecovery::hasRecoverableChunks(target))
            targets.push_back(target);
    }
    std::stable_sort(targets.begin(), targets.end(), [](const auto& a, const auto& b) {
        return a.filename().string() < b.filename().string();
    });
    return targets;
}

CrashAudioRecovery::Outcome CrashAudioRecovery::recover(const MeetingArtifacts& artifacts,
                                                        const MeetingMetadata& metadata) {
    const auto microphone = artifacts.microphoneAudio();
    const auto system = artifacts.systemAudio();
    const auto targets = chunkedTargets(artifacts.directory());
    const auto same = [](const std::filesystem::path& a, const std::filesystem::path& b) {
        return a.lexically_normal() == b.lexically_normal();
    };
    const bool channelsChunked = std::any_of(targets.begin(), targets.end(), [&](const auto& target) {
        return same(target, microphone) || same(target, system);
    });
    if (channelsChunked) {
        if (metadata.captureMode == MeetingCaptureMode::inPerson) {
            AudioCaptureRecovery::recoverMicrophoneOnly(microphone, system);
        } else {
            try {
                AudioCaptureRecovery::recoverDualChannel(microphone, system);
            } catch (const std::exception&) {
                // A call whose call audio left nothing at all is kept as the microphone alone.
                std::error_code error;
                if (AudioCaptureRecovery::hasRecoverableChunks(system) || std::filesystem::exists(system, error))
                    throw;
                AudioCaptureRecovery::recoverMicrophoneOnly(microphone, system);
            }
        }
    }
    Outcome outcome;
    for (const auto& target : targets) {
        if (same(target, microphone) || same(target, system))
            continue;
        try {
            AudioCaptureRecovery::recover(target);
            ++outcome.extraChannelsRecovered;
        } catch (const std::exception&) {
            ++outcome.extraChannelsFailed;
        }
    }
    std::error_code error;
    if (!std::filesystem::exists(microphone, error))
        throw CaptureError::noRecoverableChunks(WaveFileSink::chunkDirectory(microphone));
    outcome.microphoneFrames = AudioFileInspector::inspect(microphone).frameCount;
    return outcome;
}

// --- The controller ---

CrashRecoveryController::CrashRecoveryController(std::function<Instant()> now) : now_(std::move(now)) {
    if (!now_) {
        now_ = [] {
            static SystemClock clock;
            return clock.now();
        };
    }
}

std::optional<CrashRecoveryEntry> CrashRecoveryController::entry(const Uuid& meetingID) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const CrashRecoveryEntry& e) { return e.meetingID == meetingID; });
    if (found == entries_.end())
        return std::nullopt;
    return *found;
}

void CrashRecoveryController::attach(const std::filesystem::path& file) {
    store_ = CrashRecoveryStore{file};
    replaceAll(store_->load(), false);
}

void CrashRecoveryController::replaceAll(std::vector<CrashRecoveryEntry> entries, bool save) {
    entries_ = std::move(entries);
    if (save && store_)
        store_->save(entries_);
    changes.announce();
}

void CrashRecoveryController::upsert(const CrashRecoveryEntry& entry) {
    auto list = entries_;
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const CrashRecoveryEntry& e) { return e.meetingID == entry.meetingID; });
    if (found != list.end())
        *found = entry;
    else
        list.push_back(entry);
    replaceAll(std::move(list), true);
}

bool CrashRecoveryController::isRecovering(const Uuid& meetingID, MeetingStatus status) const {
    return entry(meetingID).has_value() && status != MeetingStatus::ready;
}

bool CrashRecoveryController::hasAudio(const MeetingListItem& item) {
    std::error_code error;
    return !CrashAudioRecovery::chunkedTargets(item.artifacts.directory()).empty() ||
           std::filesystem::exists(item.artifacts.microphoneAudio(), error);
}

std::vector<MeetingListItem>
CrashRecoveryController::candidates(const std::vector<MeetingListItem>& items, const std::optional<Uuid>& activeMeetingID,
                                    const std::function<bool(const MeetingListItem&)>& audioTest) const {
    std::vector<MeetingListItem> kept;
    for (const auto& item : items) {
        if (activeMeetingID && item.id() == *activeMeetingID)
            continue;
        if (!interrupted(item.metadata.status))
            continue;
        if (const auto known = entry(item.id()); known && (known->assembledAt || known->attempts >= maximumAttempts))
            continue;
        if (!(audioTest ? audioTest(item) : hasAudio(item)))
            continue;
        kept.push_back(item);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const MeetingListItem& a, const MeetingListItem& b) {
        return a.metadata.startedAt < b.metadata.startedAt;
    });
    return kept;
}

std::vector<MeetingListItem> CrashRecoveryController::begin(const std::vector<MeetingListItem>& items) {
    std::vector<MeetingListItem> begun;
    for (const auto& item : items) {
        auto known = entry(item.id());
        if (known && (known->assembledAt || known->attempts >= maximumAttempts))
            continue;
        CrashRecoveryEntry started = known.value_or(CrashRecoveryEntry{});
        if (!known) {
            started.meetingID = item.id();
            started.startedAt = item.metadata.startedAt;
            started.detectedAt = now_();
        }
        started.attempts += 1;
        upsert(started);
        log("crash recovery: started, attempt=" + std::to_string(started.attempts));
        begun.push_back(item);
    }
    return begun;
}

Task<std::vector<CrashRecoveryController::Recovered>>
CrashRecoveryController::rebuild(std::vector<MeetingListItem> items, ArtifactStore store, Executor& worker,
                                 MainExecutor& main, AudioStep audio) {
    if (!audio)
        audio = &CrashAudioRecovery::recover;
    std::vector<Recovered> recovered;
    for (const auto& item : items) {
        const auto known = entry(item.id());
        if (!known || known->assembledAt)
            continue;
        try {
            auto rebuilding = offMain(worker, main, [audio, item, store] {
                const auto outcome = audio(item.artifacts, item.metadata);
                MeetingMetadata record = store.loadMetadata(item.artifacts);
                if (!interrupted(record.status))
                    return std::optional<std::pair<CrashAudioRecovery::Outcome, MeetingMetadata>>();
                record.status = MeetingStatus::captured;
                if (!record.endedAt)
                    record.endedAt = record.startedAt + static_cast<double>(outcome.microphoneFrames) / framesPerSecond;
                store.save(record, item.artifacts);
                return std::optional(std::make_pair(outcome, record));
            });
            const auto done = co_await rebuilding;
            if (!done)
                continue; // closed meanwhile by someone else: nothing to say
            auto assembled = *known;
            assembled.assembledAt = now_();
            upsert(assembled);
            const auto& outcome = done->first;
            log("crash recovery: audio rebuilt, seconds=" +
                std::to_string(static_cast<std::int64_t>(static_cast<double>(outcome.microphoneFrames) / framesPerSecond)) +
                " segments=" + std::to_string(outcome.extraChannelsRecovered) +
                " segmentsFailed=" + std::to_string(outcome.extraChannelsFailed));
            recovered.push_back(Recovered{item.id(), item.metadata.startedAt});
        } catch (const std::exception& error) {
            log("crash recovery: failed, attempt=" + std::to_string(known->attempts) + " error=" + errorTypeName(error));
        }
    }
    co_return recovered;
}

void CrashRecoveryController::markOpened(const Uuid& meetingID) {
    auto known = entry(meetingID);
    if (!known || !known->assembledAt || known->openedAt)
        return;
    known->openedAt = now_();
    upsert(*known);
}

void CrashRecoveryController::dismissHomeLine(const Uuid& meetingID) {
    auto known = entry(meetingID);
    if (!known || !known->assembledAt || known->dismissedAt)
        return;
    known->dismissedAt = now_();
    upsert(*known);
}

void CrashRecoveryController::prune(const std::set<Uuid>& keeping) {
    std::vector<CrashRecoveryEntry> kept;
    std::copy_if(entries_.begin(), entries_.end(), std::back_inserter(kept),
                 [&](const CrashRecoveryEntry& e) { return keeping.count(e.meetingID) > 0; });
    if (kept.size() == entries_.size())
        return;
    replaceAll(std::move(kept), true);
}

std::vector<CrashRecoveryEntry> CrashRecoveryController::homeLines(const std::vector<CrashRecoveryEntry>& entries) {
    std::vector<CrashRecoveryEntry> lines;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(lines), [](const CrashRecoveryEntry& e) {
        return e.assembledAt && !e.openedAt && !e.dismissedAt;
    });
    std::stable_sort(lines.begin(), lines.end(),
                     [](const CrashRecoveryEntry& a, const CrashRecoveryEntry& b) { return a.startedAt > b.startedAt; });
    return lines;
}

} // namespace lumivane
