#include "core/base/AtomicFile.h"
#include "core/concurrency/SerialExecutor.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace lumivane {
namespace {

// Cost of handing work to an actor and waiting for its answer: the price of every serialised call.
void BM_SerialExecutorRoundTrip(benchmark::State& state) {
    SerialExecutor executor("bench");
    int value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(executor.submit([&] { return ++value; }).get());
    }
}
BENCHMARK(BM_SerialExecutorRoundTrip);

// Throughput of queued work that nobody waits for.
void BM_SerialExecutorPost(benchmark::State& state) {
    for (auto _ : state) {
        SerialExecutor executor("bench");
        int value = 0;
        for (int i = 0; i < state.range(0); ++i) executor.post([&] { ++value; });
        executor.shutdown();
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SerialExecutorPost)->Arg(10'000);

// A library write: temporary file, fsync, rename, folder fsync.
void BM_AtomicWrite(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / ("lumivane-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string contents(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) writeFileAtomically(folder / "meeting.json", contents);
    state.SetBytesProcessed(state.iterations() * state.range(0));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AtomicWrite)->Arg(4 << 10)->Arg(1 << 20);

} // namespace
} // namespace lumivane
