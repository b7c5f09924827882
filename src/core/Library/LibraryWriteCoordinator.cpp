#include "core/Library/LibraryWriteCoordinator.h"

#include <unordered_map>
#include <vector>

namespace lumivane {
namespace {

std::mutex& observerLock() {
    static std::mutex mutex;
    return mutex;
}

std::unordered_map<Uuid, LibraryWriteCoordinator::Observer>& observers() {
    static std::unordered_map<Uuid, LibraryWriteCoordinator::Observer> map;
    return map;
}

} // namespace

std::recursive_mutex& LibraryWriteCoordinator::writeLock() {
    static std::recursive_mutex mutex;
    return mutex;
}

void LibraryWriteCoordinator::notify(const Write& write) {
    std::vector<Observer> callbacks;
    {
        std::lock_guard lock(observerLock());
        callbacks.reserve(observers().size());
        for (const auto& [token, callback] : observers()) callbacks.push_back(callback);
    }
    for (const auto& callback : callbacks) callback(write);
}

Uuid LibraryWriteCoordinator::addObserver(Observer observer) {
    const auto token = Uuid::random();
    std::lock_guard lock(observerLock());
    observers().emplace(token, std::move(observer));
    return token;
}

void LibraryWriteCoordinator::removeObserver(const Uuid& token) {
    std::lock_guard lock(observerLock());
    observers().erase(token);
}

} // namespace lumivane
