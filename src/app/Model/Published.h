#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace lumivane {

// The model's one change announcer: every write to a published field fires it before the value is
// stored, so a listener always hears of a change before the new value is read. Listeners run on the
// thread that writes (the main thread), synchronously.
class ChangeAnnouncer {
public:
    using Listener = std::function<void()>;

    // Keeps the listener registered while it lives.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(std::weak_ptr<std::map<std::size_t, Listener>> listeners, std::size_t key)
            : listeners_(std::move(listeners)), key_(key) {}
        Subscription(Subscription&& other) noexcept
            : listeners_(std::move(other.listeners_)), key_(other.key_) {
            other.listeners_.reset();
        }
        Subscription& operator=(Subscription&& other) noexcept {
            if (this != &other) {
                cancel();
                listeners_ = std::move(other.listeners_);
                key_ = other.key_;
                other.listeners_.reset();
            }
            return *this;
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { cancel(); }
        void cancel() {
            if (auto listeners = listeners_.lock())
                listeners->erase(key_);
            listeners_.reset();
        }

    private:
        std::weak_ptr<std::map<std::size_t, Listener>> listeners_;
        std::size_t key_ = 0;
    };

    [[nodiscard]] Subscription subscribe(Listener listener) {
        const std::size_t key = nextKey_++;
        listeners_->emplace(key, std::move(listener));
        return Subscription(listeners_, key);
    }

    void announce() {
        // A listener may subscribe or cancel while being told; tell the ones present now.
        const auto snapshot = *listeners_;
        for (const auto& [key, listener] : snapshot) {
            if (listeners_->count(key))
                listener();
        }
    }

private:
    std::shared_ptr<std::map<std::size_t, Listener>> listeners_ =
        std::make_shared<std::map<std::size_t, Listener>>();
    std::size_t nextKey_ = 0;
};

// A published field: a write announces, stores, then runs the field's observer with the old value.
// Every write path (a direct set, a binding, modify) goes through set(), so observers always run.
template <typename T> class Published {
public:
    using Observer = std::function<void(const T& oldValue)>;

    Published(ChangeAnnouncer& announcer, T initial) : announcer_(&announcer), value_(std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return value_; }
    const T& operator()() const { return value_; }

    void set(T newValue) {
        announcer_->announce();
        T oldValue = std::exchange(value_, std::move(newValue));
        if (observer_)
            observer_(oldValue);
    }

    // Changes the value in place: announces once and stores once.
    template <typename Change> void modify(Change&& change) {
        T copy = value_;
        std::forward<Change>(change)(copy);
        set(std::move(copy));
    }

    // The model installs each field's one observer while it is being built.
    void setObserver(Observer observer) { observer_ = std::move(observer); }

private:
    ChangeAnnouncer* announcer_;
    T value_;
    Observer observer_;
};

} // namespace lumivane
