#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace lumivane {

// The model's in-process events: the application became active, a paste into a note
// was refused. Posted from anywhere; listeners run on the posting thread and hop to the main executor
// themselves when they need it.
class ModelEvents {
public:
    template <typename... Args> class Channel;

    // Keeps one listener registered while it lives; it may outlive the channel.
    class Observer {
    public:
        Observer() = default;
        explicit Observer(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
        Observer(Observer&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
        Observer& operator=(Observer&& other) noexcept {
            if (this != &other) {
                remove();
                cancel_ = std::exchange(other.cancel_, {});
            }
            return *this;
        }
        Observer(const Observer&) = delete;
        Observer& operator=(const Observer&) = delete;
        ~Observer() { remove(); }
        bool isRegistered() const { return static_cast<bool>(cancel_); }
        void remove() {
            if (cancel_)
                std::exchange(cancel_, {})();
        }

    private:
        std::function<void()> cancel_;
    };

    template <typename... Args> class Channel {
    public:
        using Listener = std::function<void(const Args&...)>;

        [[nodiscard]] Observer observe(Listener listener) {
            std::lock_guard lock(state_->mutex);
            const std::size_t key = state_->next++;
            state_->listeners.emplace(key, std::make_shared<Listener>(std::move(listener)));
            std::weak_ptr<State> weak = state_;
            return Observer([weak, key] {
                if (auto state = weak.lock()) {
                    std::lock_guard lock(state->mutex);
                    state->listeners.erase(key);
                }
            });
        }

        void post(const Args&... args) const {
            std::vector<std::shared_ptr<Listener>> told;
            {
                std::lock_guard lock(state_->mutex);
                for (const auto& [key, listener] : state_->listeners)
                    told.push_back(listener);
            }
            for (const auto& listener : told)
                (*listener)(args...);
        }

    private:
        struct State {
            std::mutex mutex;
            std::size_t next = 0;
            std::map<std::size_t, std::shared_ptr<Listener>> listeners;
        };
        std::shared_ptr<State> state_ = std::make_shared<State>();
    };

    Channel<> didBecomeActive;
    // The user information of a refused paste; "message" may hold the text to show.
    Channel<nlohmann::json> pasteProblem;
};

} // namespace lumivane
