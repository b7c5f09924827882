#pragma once

#include "core/base/Uuid.h"
#include "core/concurrency/Executor.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace lumivane {

// Named notices inside the application ("the application will resign active", "devices synced").
// Posted from any thread; observers are called on the main executor, in the order they registered.
class NotificationCenter {
public:
    using Observer = std::function<void()>;

    explicit NotificationCenter(MainExecutor& main) : main_(main) {}

    Uuid addObserver(std::string name, Observer observer);
    void removeObserver(const Uuid& token);
    void post(std::string_view name);

private:
    struct Registration {
        std::string name;
        Observer observer;
        uint64_t order = 0;
    };
    void deliver(const std::string& name);

    MainExecutor& main_;
    std::mutex mutex_;
    std::map<Uuid, Registration> observers_;
    uint64_t nextOrder_ = 0;
};

} // namespace lumivane
