#include "platform/library_changed/InMemoryLibraryChangeChannel.h"

#include <algorithm>

namespace lumivane {
namespace {

class InMemoryListening final : public LibraryChangeChannel::Listening {
public:
    explicit InMemoryListening(std::function<void()> stop) : stop_(std::move(stop)) {}
    ~InMemoryListening() override { stop_(); }

private:
    std::function<void()> stop_;
};

} // namespace

void InMemoryLibraryChangeChannel::post(std::string_view message) {
    std::vector<Receiver> receivers;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->posted.emplace_back(message);
        for (const auto& [id, receiver] : shared_->receivers) receivers.push_back(receiver);
    }
    for (const auto& receiver : receivers) receiver(std::string(message));
}

std::unique_ptr<LibraryChangeChannel::Listening> InMemoryLibraryChangeChannel::listen(Receiver receiver) {
    std::lock_guard lock(shared_->mutex);
    const int id = shared_->nextID++;
    shared_->receivers.emplace_back(id, std::move(receiver));
    return std::make_unique<InMemoryListening>([shared = shared_, id] {
        std::lock_guard inner(shared->mutex);
        auto& list = shared->receivers;
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& entry) { return entry.first == id; }), list.end());
    });
}

std::vector<std::string> InMemoryLibraryChangeChannel::posted() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->posted;
}

} // namespace lumivane
