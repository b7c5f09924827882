#include "platform/audio/FakeAudioSystem.h"

#include <algorithm>

namespace lumivane {

struct FakeAudioSystem::Record {
    std::uint64_t id = 0;
    RecordRequest request;
    std::string source;
    Executor* delivery = nullptr;
    DataHandler onData;
    EndHandler onEnded;
    std::mutex mutex;
    bool stopped = false;
    bool ended = false;
};

struct FakeAudioSystem::Observer {
    std::recursive_mutex mutex;
    bool active = true;
    std::function<void(AudioEventKind)> onEvent;
};

class FakeStream final : public AudioStream {
public:
    FakeStream(FakeAudioSystem& system, std::shared_ptr<FakeAudioSystem::Record> record)
        : system_(system), record_(std::move(record)) {}
    ~FakeStream() override { stop(); }
    void stop() override {
        if (!record_) return;
        {
            std::lock_guard lock(record_->mutex);
            record_->stopped = true;
        }
        system_.removeRecord(record_->id);
        if (!record_->delivery->isCurrent()) record_->delivery->submit([] {}).wait_for(std::chrono::seconds(10));
        record_.reset();
    }
    std::optional<std::uint32_t> serverIndex() const override {
        return record_ ? std::optional<std::uint32_t>(std::uint32_t(record_->id)) : std::nullopt;
    }

private:
    FakeAudioSystem& system_;
    std::shared_ptr<FakeAudioSystem::Record> record_;
};

class FakeTone final : public AudioStream {
public:
    FakeTone(FakeAudioSystem& system, std::uint64_t id) : system_(system), id_(id) {}
    ~FakeTone() override { stop(); }
    void stop() override {
        if (stopped_) return;
        stopped_ = true;
        system_.removeTone(id_);
    }
    std::optional<std::uint32_t> serverIndex() const override { return std::uint32_t(id_); }

private:
    FakeAudioSystem& system_;
    std::uint64_t id_;
    bool stopped_ = false;
};

class FakeObservation final : public AudioObservation {
public:
    FakeObservation(FakeAudioSystem& system, std::uint64_t id, std::shared_ptr<FakeAudioSystem::Observer> observer)
        : system_(system), id_(id), observer_(std::move(observer)) {}
    ~FakeObservation() override { cancel(); }
    void cancel() override {
        if (!observer_) return;
        {
            std::lock_guard lock(observer_->mutex);
            observer_->active = false;
        }
        system_.removeObserver(id_);
        observer_.reset();
    }

private:
    FakeAudioSystem& system_;
    std::uint64_t id_;
    std::shared_ptr<FakeAudioSystem::Observer> observer_;
};

std::vector<AudioSourceInfo> FakeAudioSystem::sources() {
    std::lock_guard lock(mutex_);
    return sources_;
}
std::vector<AudioSinkInfo> FakeAudioSystem::sinks() {
    std::lock_guard lock(mutex_);
    return sinks_;
}
std::vector<AudioClientStream> FakeAudioSystem::sinkInputs() {
    std::lock_guard lock(mutex_);
    return sinkInputs_;
}
std::vector<AudioClientStream> FakeAudioSystem::sourceOutputs() {
    std::lock_guard lock(mutex_);
    return sourceOutputs_;
}
std::optional<std::string> FakeAudioSystem::defaultSinkName() {
    std::lock_guard lock(mutex_);
    return defaultSink_;
}
std::optional<std::string> FakeAudioSystem::defaultSourceName() {
    std::lock_guard lock(mutex_);
    return defaultSource_;
}

std::unique_ptr<AudioStream> FakeAudioSystem::record(const RecordRequest& request, Executor& delivery,
                                                     DataHandler onData, EndHandler onEnded) {
    auto record = std::make_shared<Record>();
    {
        std::lock_guard lock(mutex_);
        const std::string source = request.sourceName.value_or(defaultSource_.value_or(""));
        for (auto it = failures_.begin(); it != failures_.end(); ++it) {
            if (it->first.empty() || it->first == source) {
                const auto error = it->second;
                failures_.erase(it);
                throw error;
            }
        }
        const bool exists = std::any_of(sources_.begin(), sources_.end(),
                                        [&](const AudioSourceInfo& info) { return info.name == source; });
        if (!exists) throw AudioSystemError(AudioSystemError::Code::noSuchDevice, 5, "No such entity");
        record->id = nextID_++;
        record->request = request;
        record->source = source;
        record->delivery = &delivery;
        record->onData = std::move(onData);
        record->onEnded = std::move(onEnded);
        records_[record->id] = record;
    }
    return std::make_unique<FakeStream>(*this, record);
}

std::unique_ptr<AudioStream> FakeAudioSystem::playTone(const ToneRequest& request) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        id = nextID_++;
        tones_[id] = request;
    }
    return std::make_unique<FakeTone>(*this, id);
}

std::unique_ptr<AudioObservation> FakeAudioSystem::observe(std::function<void(AudioEventKind)> onEvent) {
    auto observer = std::make_shared<Observer>();
    observer->onEvent = std::move(onEvent);
    std::lock_guard lock(mutex_);
    const auto id = nextID_++;
    observers_[id] = observer;
    return std::make_unique<FakeObservation>(*this, id, observer);
}

void FakeAudioSystem::setSources(std::vector<AudioSourceInfo> sources) {
    std::lock_guard lock(mutex_);
    sources_ = std::move(sources);
}
void FakeAudioSystem::setSinks(std::vector<AudioSinkInfo> sinks) {
    std::lock_guard lock(mutex_);
    sinks_ = std::move(sinks);
}
void FakeAudioSystem::setSinkInputs(std::vector<AudioClientStream> inputs) {
    std::lock_guard lock(mutex_);
    sinkInputs_ = std::move(inputs);
}
void FakeAudioSystem::setSourceOutputs(std::vector<AudioClientStream> outputs) {
    std::lock_guard lock(mutex_);
    sourceOutputs_ = std::move(outputs);
}
void FakeAudioSystem::setDefaults(std::optional<std::string> sink, std::optional<std::string> source) {
    std::lock_guard lock(mutex_);
    defaultSink_ = std::move(sink);
    defaultSource_ = std::move(source);
}
void FakeAudioSystem::failNextRecord(const std::string& source, AudioSystemError error) {
    std::lock_guard lock(mutex_);
    failures_.emplace_back(source, std::move(error));
}

int FakeAudioSystem::emit(const std::string& source, const CapturedPcm& pcm) {
    std::vector<std::shared_ptr<Record>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, record] : records_) {
            if (record->source == source) targets.push_back(record);
        }
    }
    for (const auto& record : targets) {
        record->delivery->post([record, pcm] {
            {
                std::lock_guard lock(record->mutex);
                if (record->stopped) return;
            }
            record->onData(pcm);
        });
    }
    return int(targets.size());
}

int FakeAudioSystem::end(const std::string& source, const AudioSystemError& error) {
    std::vector<std::shared_ptr<Record>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, record] : records_) {
            if (record->source == source) targets.push_back(record);
        }
    }
    int ended = 0;
    for (const auto& record : targets) {
        EndHandler handler;
        {
            std::lock_guard lock(record->mutex);
            if (record->stopped || record->ended) continue;
            record->ended = true;
            handler = record->onEnded;
        }
        ++ended;
        if (handler) handler(std::make_exception_ptr(error));
    }
    return ended;
}

void FakeAudioSystem::raise(AudioEventKind kind) {
    std::vector<std::shared_ptr<Observer>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, observer] : observers_) targets.push_back(observer);
    }
    for (const auto& observer : targets) {
        std::lock_guard lock(observer->mutex);
        if (observer->active && observer->onEvent) observer->onEvent(kind);
    }
}

std::vector<FakeAudioSystem::OpenRecord> FakeAudioSystem::openRecords() const {
    std::lock_guard lock(mutex_);
    std::vector<OpenRecord> result;
    for (const auto& [id, record] : records_) result.push_back({id, record->request, record->source});
    return result;
}

std::vector<ToneRequest> FakeAudioSystem::playingTones() const {
    std::lock_guard lock(mutex_);
    std::vector<ToneRequest> result;
    for (const auto& [id, tone] : tones_) result.push_back(tone);
    return result;
}

void FakeAudioSystem::removeRecord(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    records_.erase(id);
}
void FakeAudioSystem::removeTone(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    tones_.erase(id);
}
void FakeAudioSystem::removeObserver(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    observers_.erase(id);
}

} // namespace lumivane
