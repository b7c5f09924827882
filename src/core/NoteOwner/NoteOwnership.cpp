#include "core/NoteOwner/NoteOwnership.h"

#include "core/concurrency/NotificationCenter.h"

namespace lumivane {

void NoteOwnershipObservation::invalidate()
{
    std::function<void()> cancel;
    {
        std::lock_guard guard(lock_);
        cancel = std::move(cancel_);
        cancel_ = nullptr;
    }
    if (cancel) {
        cancel();
    }
}

std::shared_ptr<NoteOwnership> NoteOwnership::make(NoteDeviceKind kind, std::shared_ptr<NoteDeviceStore> store,
                                                   std::function<SyncState()> sync, MainExecutor& main, Clock& clock,
                                                   std::function<bool()> isActive, bool listensForSync,
                                                   NotificationCenter* center)
{
    std::shared_ptr<NoteOwnership> ownership(
        new NoteOwnership(kind, std::move(store), std::move(sync), main, clock, std::move(isActive)));
    if (listensForSync && center) {
        std::weak_ptr<NoteOwnership> weak = ownership;
        ownership->center_ = center;
        ownership->token_ = center->addObserver(std::string(devicesSyncedNotification), [weak] {
            if (const auto self = weak.lock()) {
                self->devicesChanged();
            }
        });
    }
    return ownership;
}

NoteOwnership::NoteOwnership(NoteDeviceKind kind, std::shared_ptr<NoteDeviceStore> store,
                             std::function<SyncState()> sync, MainExecutor& main, Clock& clock,
                             std::function<bool()> isActive)
    : kind_(kind), store_(std::move(store)), sync_(std::move(sync)), main_(main), clock_(clock),
      isActive_(std::move(isActive))
{
}

NoteOwnership::~NoteOwnership()
{
    if (center_ && token_) {
        center_->removeObserver(*token_);
    }
}

NoteOwnership::Look NoteOwnership::look() const
{
    const auto state = sync_ ? sync_() : SyncState::off();
    Look result;
    result.now = NoteOwnerRule::millis(clock_.now());
    const std::optional<int64_t> lastSuccess =
        state.lastSuccess ? std::optional<int64_t>(NoteOwnerRule::millis(*state.lastSuccess)) : std::nullopt;
    result.syncOn = NoteOwnerRule::syncCounts(state.enabled, state.nodeID.has_value(), lastSuccess, result.now);
    if (result.syncOn) {
        result.me = state.nodeID;
    }
    return result;
}

bool NoteOwnership::syncOn() const
{
    return look().syncOn;
}

void NoteOwnership::followSync(bool syncOn)
{
    const auto previous = lastSyncOn_;
    lastSyncOn_ = syncOn;
    if (!previous || *previous == syncOn) {
        return;
    }
    tell();
    if (syncOn && isActive_ && isActive_()) {
        noteUse();
    }
}

void NoteOwnership::tell()
{
    if (pendingTell_) {
        return;
    }
    pendingTell_ = true;
    std::weak_ptr<NoteOwnership> weak = weak_from_this();
    main_.post([weak] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        self->pendingTell_ = false;
        const auto observers = self->observers_;
        for (const auto& [token, observer] : observers) {
            observer();
        }
    });
}

void NoteOwnership::noteUse()
{
    const auto now = look();
    followSync(now.syncOn);
    if (!now.syncOn || !now.me) {
        return;
    }
    bool changed = false;
    store_->update([&](const std::optional<std::string>& bytes) -> std::optional<std::string> {
        NoteDevicesFile file(bytes);
        if (!file.recordUse(*now.me, kind_, now.now)) {
            return std::nullopt;
        }
        changed = true;
        return file.data();
    });
    if (changed) {
        tell();
    }
}

std::optional<NoteSend> NoteOwnership::decide(std::string_view channel, bool on, const std::optional<NoteSlot>& slot)
{
    const auto now = look();
    followSync(now.syncOn);
    const auto used = on ? slot : std::nullopt;
    if (!now.syncOn || !now.me) {
        if (used) {
            return NoteSend{NoteSend::Case::thisDevice, kind_};
        }
        return std::nullopt;
    }
    std::optional<NoteOwnerRule::Decision> decision;
    store_->update([&](const std::optional<std::string>& bytes) -> std::optional<std::string> {
        NoteDevicesFile file(bytes);
        decision = NoteOwnerRule::decide(*now.me, true, now.now, channel, used, file.entries());
        if (!file.setChannel(*now.me, kind_, channel, on, decision->state, now.now)) {
            return std::nullopt;
        }
        return file.data();
    });
    if (!decision) {
        const NoteDevicesFile file(store_->read());
        decision = NoteOwnerRule::decide(*now.me, true, now.now, channel, used, file.entries());
    }
    if (!decision->send) {
        return std::nullopt;
    }
    if (*decision->send == NoteOwnerRule::Answer::thisDevice) {
        return NoteSend{NoteSend::Case::thisDevice, kind_};
    }
    return NoteSend{NoteSend::Case::everyDevice, kind_};
}

std::unique_ptr<NoteOwnershipObservation> NoteOwnership::observe(std::function<void()> observer)
{
    const auto token = Uuid::random();
    observers_[token] = std::move(observer);
    std::weak_ptr<NoteOwnership> weak = weak_from_this();
    MainExecutor* main = &main_;
    return std::make_unique<NoteOwnershipObservation>([weak, main, token] {
        main->post([weak, token] {
            if (const auto self = weak.lock()) {
                self->observers_.erase(token);
            }
        });
    });
}

void NoteOwnership::devicesChanged()
{
    followSync(look().syncOn);
    tell();
}

} // namespace lumivane
