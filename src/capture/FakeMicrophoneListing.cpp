#include "capture/FakeMicrophoneListing.h"

#include <utility>

namespace lumivane {

struct FakeMicrophoneListing::Observers {
    mutable std::mutex mutex;
    std::vector<MicrophoneDevice> devices;
    std::map<std::uint64_t, std::function<void()>> handlers;
    std::uint64_t nextID = 1;
};

namespace {

class FakeObservation final : public MicrophoneChangeObservation {
public:
    explicit FakeObservation(std::function<void()> remove) : remove_(std::move(remove)) {}
    ~FakeObservation() override { cancel(); }
    void cancel() override {
        if (auto remove = std::exchange(remove_, nullptr)) remove();
    }

private:
    std::function<void()> remove_;
};

} // namespace

FakeMicrophoneListing::FakeMicrophoneListing() : observers_(std::make_shared<Observers>()) {}

std::vector<MicrophoneDevice> FakeMicrophoneListing::devices() {
    std::lock_guard lock(observers_->mutex);
    return observers_->devices;
}

std::shared_ptr<MicrophoneChangeObservation> FakeMicrophoneListing::observeChanges(std::function<void()> changed) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(observers_->mutex);
        id = observers_->nextID++;
        observers_->handlers[id] = std::move(changed);
    }
    std::weak_ptr<Observers> weak = observers_;
    return std::make_shared<FakeObservation>([weak, id] {
        if (auto observers = weak.lock()) {
            std::lock_guard lock(observers->mutex);
            observers->handlers.erase(id);
        }
    });
}

void FakeMicrophoneListing::setDevices(std::vector<MicrophoneDevice> devices) {
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(observers_->mutex);
        observers_->devices = std::move(devices);
        for (const auto& entry : observers_->handlers) handlers.push_back(entry.second);
    }
    for (const auto& handler : handlers) handler();
}

std::size_t FakeMicrophoneListing::observerCount() const {
    std::lock_guard lock(observers_->mutex);
    return observers_->handlers.size();
}

} // namespace lumivane
