#pragma once

#include "core/NoteOwner/NoteDevicesFile.h"
#include "core/NoteOwner/NoteOwnerRule.h"
#include "core/base/Uuid.h"
#include "core/concurrency/Clock.h"
#include "core/concurrency/Executor.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

class NotificationCenter;

// Asked by notification planners whether this device posts a channel's scheduled notification.
class NoteOwnerDeciding {
public:
    virtual ~NoteOwnerDeciding() = default;
    // None: do not post it here.
    virtual std::optional<NoteSend> decide(std::string_view channel, bool on, const std::optional<NoteSlot>& slot) = 0;
};

// Ends one observer registration; safe from any thread, only the first call counts. Dropping it ends it too.
class NoteOwnershipObservation {
public:
    explicit NoteOwnershipObservation(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ~NoteOwnershipObservation() { invalidate(); }
    NoteOwnershipObservation(const NoteOwnershipObservation&) = delete;
    NoteOwnershipObservation& operator=(const NoteOwnershipObservation&) = delete;
    void invalidate();

private:
    std::mutex lock_;
    std::function<void()> cancel_;
};

// The owner rule applied on this device: records its use in the devices file, answers planners, and tells
// observers to plan again when the answer may have changed. Main thread only; owned through shared_ptr.
class NoteOwnership : public NoteOwnerDeciding, public std::enable_shared_from_this<NoteOwnership> {
public:
    struct SyncState {
        bool enabled = false;
        std::optional<std::string> nodeID;
        std::optional<Instant> lastSuccess;
        static SyncState off() { return {}; }
        bool operator==(const SyncState&) const = default;
    };

    static constexpr std::string_view devicesSyncedNotification = "LumivaneNoteDevicesSynced";

    // `center` (when listensForSync) and `main` must outlive the ownership.
    static std::shared_ptr<NoteOwnership> make(NoteDeviceKind kind, std::shared_ptr<NoteDeviceStore> store,
                                               std::function<SyncState()> sync, MainExecutor& main, Clock& clock,
                                               std::function<bool()> isActive = {}, bool listensForSync = false,
                                               NotificationCenter* center = nullptr);
    ~NoteOwnership() override;

    NoteDeviceKind kind() const { return kind_; }
    bool syncOn() const;
    void noteUse();
    std::optional<NoteSend> decide(std::string_view channel, bool on, const std::optional<NoteSlot>& slot) override;
    std::unique_ptr<NoteOwnershipObservation> observe(std::function<void()> observer);
    void devicesChanged();

private:
    struct Look {
        bool syncOn = false;
        std::optional<std::string> me;
        int64_t now = 0;
    };

    NoteOwnership(NoteDeviceKind kind, std::shared_ptr<NoteDeviceStore> store, std::function<SyncState()> sync,
                  MainExecutor& main, Clock& clock, std::function<bool()> isActive);
    Look look() const;
    void followSync(bool syncOn);
    void tell();

    NoteDeviceKind kind_;
    std::shared_ptr<NoteDeviceStore> store_;
    std::function<SyncState()> sync_;
    MainExecutor& main_;
    Clock& clock_;
    std::function<bool()> isActive_;
    std::map<Uuid, std::function<void()>> observers_;
    std::optional<bool> lastSyncOn_;
    NotificationCenter* center_ = nullptr;
    std::optional<Uuid> token_;
    bool pendingTell_ = false;
};

} // namespace lumivane
