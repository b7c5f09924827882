#include "core/concurrency/NotificationCenter.h"

#include <algorithm>
#include <vector>

namespace lumivane {

Uuid NotificationCenter::addObserver(std::string name, Observer observer)
{
    std::lock_guard lock(mutex_);
    const auto token = Uuid::random();
    observers_[token] = Registration{std::move(name), std::move(observer), nextOrder_++};
    return token;
}

void NotificationCenter::removeObserver(const Uuid& token)
{
    std::lock_guard lock(mutex_);
    observers_.erase(token);
}

void NotificationCenter::post(std::string_view name)
{
    if (main_.isCurrent()) {
        deliver(std::string(name));
    } else {
        main_.post([this, name = std::string(name)] { deliver(name); });
    }
}

void NotificationCenter::deliver(const std::string& name)
{
    std::vector<std::pair<uint64_t, Uuid>> matching;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, registration] : observers_) {
            if (registration.name == name) {
                matching.emplace_back(registration.order, token);
            }
        }
    }
    std::sort(matching.begin(), matching.end());
    for (const auto& [order, token] : matching) {
        Observer observer;
        {
            // An observer removed by an earlier one in this round is not called.
            std::lock_guard lock(mutex_);
            const auto found = observers_.find(token);
            if (found == observers_.end()) {
                continue;
            }
            observer = found->second.observer;
        }
        observer();
    }
}

} // namespace lumivane
