#include "core/concurrency/SerialExecutor.h"

#include <pthread.h>

namespace lumivane {

SerialExecutor::SerialExecutor(std::string label) : label_(std::move(label)) {
    worker_ = std::thread([this] { run(); });
    // Thread names are limited to 15 bytes; they only help debugging.
    pthread_setname_np(worker_.native_handle(), label_.substr(0, 15).c_str());
}

SerialExecutor::~SerialExecutor() { shutdown(); }

void SerialExecutor::post(Work work) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
}

bool SerialExecutor::isCurrent() const { return std::this_thread::get_id() == worker_.get_id(); }

void SerialExecutor::shutdown() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable() && !isCurrent()) worker_.join();
}

void SerialExecutor::run() {
    for (;;) {
        Work work;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
    }
}

} // namespace lumivane
