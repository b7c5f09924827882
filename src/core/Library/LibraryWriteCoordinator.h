#pragma once

#include "core/base/Uuid.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <type_traits>
#include <utility>

namespace lumivane {

// The one write lock of the library in this process, and the observers told after each write.
// Every library writer runs its read-merge-replace under the lock; the lock is recursive, so a
// writer may call another writer on the same thread. Observers are called on the writing thread,
// after the lock is released (unless an outer write still holds it), with no lock of ours held.
class LibraryWriteCoordinator {
public:
    enum class Origin { app, sync };

    struct Write {
        std::filesystem::path url;
        Origin origin = Origin::app;
        bool operator==(const Write&) const = default;
    };

    using Observer = std::function<void(const Write&)>;

    template <typename Body>
    static decltype(auto) withLock(Body&& body) {
        std::lock_guard lock(writeLock());
        return std::forward<Body>(body)();
    }

    // Runs `body` under the lock; when it returns, tells every observer that `writing` (standardised
    // as text) was written. A failing body is passed on and nobody is told.
    template <typename Body>
    static decltype(auto) perform(const std::filesystem::path& writing, Origin origin, Body&& body) {
        if constexpr (std::is_void_v<std::invoke_result_t<Body>>) {
            withLock(std::forward<Body>(body));
            notify(Write{writing.lexically_normal(), origin});
        } else {
            auto result = withLock(std::forward<Body>(body));
            notify(Write{writing.lexically_normal(), origin});
            return result;
        }
    }

    // Tells every observer of a write the caller made itself under withLock.
    static void notify(const Write& write);

    static Uuid addObserver(Observer observer);
    static void removeObserver(const Uuid& token);

private:
    static std::recursive_mutex& writeLock();
};

} // namespace lumivane
