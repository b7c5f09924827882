#include "audio/WaveFileSink.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <unistd.h>

namespace lumivane {
namespace {

namespace fs = std::filesystem;

fs::path scratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "lumivane-sink-bench-XXXXXX").string();
    return fs::path(::mkdtemp(pattern.data()));
}

// One hour of a two-channel recording written the way capture writes it: 10 ms buffers per channel,
// 5-second chunks synced as they close, then both channels assembled. Arguments: the source rate and
// whether the source is 48 kHz stereo float (converted) or already 16 kHz mono 16-bit.
void BM_WaveFileSinkHourOfTwoChannels(benchmark::State& state) {
    const bool converted = state.range(0) != 0;
    const auto source = converted ? *AudioFormat::make(48000, 2, AudioSampleType::float32, true)
                                  : *AudioFormat::pcm16Mono(16000);
    const std::int64_t framesPerBuffer = static_cast<std::int64_t>(source.sampleRate() / 100);
    auto buffer = *PCMBuffer::make(source, framesPerBuffer);
    buffer.setFrameLength(framesPerBuffer);
    for (std::int64_t i = 0; i < framesPerBuffer * source.channelCount(); ++i) {
        const double value = 0.3 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / source.sampleRate());
        if (converted) {
            buffer.floatData()[i] = static_cast<float>(value);
        } else {
            buffer.int16Data()[i] = static_cast<std::int16_t>(value * 32767);
        }
    }
    const std::int64_t buffersPerHour = 360000;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path folder = scratchFolder();
        state.ResumeTiming();
        auto meter = std::make_shared<AudioLevelMeter>([](double) {});
        WaveFileSink microphone(folder / "mic.wav", 16000, 5, meter, AudioLevelChannel::microphone);
        WaveFileSink system(folder / "system.wav", 16000, 5, meter, AudioLevelChannel::system);
        const MediaTime origin = MediaTime::make(0, static_cast<std::int32_t>(source.sampleRate()));
        for (std::int64_t b = 0; b < buffersPerHour; ++b) {
            const MediaTime at = MediaTime::make(b * framesPerBuffer, static_cast<std::int32_t>(source.sampleRate()));
            microphone.appendPCM(buffer, at, origin);
            system.appendPCM(buffer, at, origin);
        }
        benchmark::DoNotOptimize(microphone.finish() + system.finish());
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    state.counters["audio_hours"] = benchmark::Counter(static_cast<double>(state.iterations()));
}
BENCHMARK(BM_WaveFileSinkHourOfTwoChannels)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace lumivane
