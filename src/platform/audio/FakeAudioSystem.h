#pragma once

#include "platform/audio/AudioSystem.h"

#include <map>
#include <mutex>

namespace lumivane {

// An in-memory sound server for tests: the test sets the device lists and defaults, pushes audio into the
// record streams that are open on a source, ends them, makes starts fail and raises change events.
class FakeAudioSystem final : public AudioSystem {
public:
    struct OpenRecord {
        std::uint64_t id = 0;
        RecordRequest request;
        std::string resolvedSource;
    };

    std::vector<AudioSourceInfo> sources() override;
    std::vector<AudioSinkInfo> sinks() override;
    std::vector<AudioClientStream> sinkInputs() override;
    std::vector<AudioClientStream> sourceOutputs() override;
    std::optional<std::string> defaultSinkName() override;
    std::optional<std::string> defaultSourceName() override;
    std::unique_ptr<AudioStream> record(const RecordRequest& request, Executor& delivery, DataHandler onData,
                                        EndHandler onEnded) override;
    std::unique_ptr<AudioStream> playTone(const ToneRequest& request) override;
    std::unique_ptr<AudioObservation> observe(std::function<void(AudioEventKind)> onEvent) override;

    // Scripting.
    void setSources(std::vector<AudioSourceInfo> sources);
    void setSinks(std::vector<AudioSinkInfo> sinks);
    void setSinkInputs(std::vector<AudioClientStream> inputs);
    void setSourceOutputs(std::vector<AudioClientStream> outputs);
    void setDefaults(std::optional<std::string> sink, std::optional<std::string> source);
    // The next record() on this source (or any, when empty) throws this error.
    void failNextRecord(const std::string& source, AudioSystemError error);
    // Hands `pcm` to every open record stream on `source`, on its delivery executor. Returns how many got it.
    int emit(const std::string& source, const CapturedPcm& pcm);
    // Ends every open record stream on `source` as the server would (source removed, server gone).
    int end(const std::string& source, const AudioSystemError& error);
    void raise(AudioEventKind kind);
    std::vector<OpenRecord> openRecords() const;
    std::vector<ToneRequest> playingTones() const;

private:
    struct Record;
    struct Observer;
    mutable std::mutex mutex_;
    std::vector<AudioSourceInfo> sources_;
    std::vector<AudioSinkInfo> sinks_;
    std::vector<AudioClientStream> sinkInputs_;
    std::vector<AudioClientStream> sourceOutputs_;
    std::optional<std::string> defaultSink_;
    std::optional<std::string> defaultSource_;
    std::vector<std::pair<std::string, AudioSystemError>> failures_;
    std::map<std::uint64_t, std::shared_ptr<Record>> records_;
    std::map<std::uint64_t, ToneRequest> tones_;
    std::map<std::uint64_t, std::shared_ptr<Observer>> observers_;
    std::uint64_t nextID_ = 1;

    friend class FakeStream;
    friend class FakeTone;
    friend class FakeObservation;
    void removeRecord(std::uint64_t id);
    void removeTone(std::uint64_t id);
    void removeObserver(std::uint64_t id);
};

} // namespace lumivane
