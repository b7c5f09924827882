// Generation speed of lv_llm_next on the tiny test model, beside llama.cpp's own llama-bench on the
// same model and thread count. The ratio shows what the wrapper costs: sampling, piece rendering
// and one decode call per token.
#include "lv_llm.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One thread: the tiny model is too small to share out, and a busy machine would swamp the measure.
constexpr int kThreads = 1;
constexpr int kGenerated = 128;

struct Api {
    decltype(&lv_llm_open) open;
    decltype(&lv_llm_close) close;
    decltype(&lv_llm_tokenize) tokenize;
    decltype(&lv_llm_prime) prime;
    decltype(&lv_llm_sampler) sampler;
    decltype(&lv_llm_next) next;
    decltype(&lv_llm_clear) clear;
};

template <typename F>
F find(void* library, const char* name)
{
    auto* symbol = dlsym(library, name);
    if (symbol == nullptr) {
        throw std::runtime_error(name);
    }
    return reinterpret_cast<F>(symbol);
}

const Api& api()
{
    static const Api instance = [] {
        void* library = dlopen(LV_LLM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            throw std::runtime_error(dlerror());
        }
        return Api{find<decltype(&lv_llm_open)>(library, "lv_llm_open"),
                   find<decltype(&lv_llm_close)>(library, "lv_llm_close"),
                   find<decltype(&lv_llm_tokenize)>(library, "lv_llm_tokenize"),
                   find<decltype(&lv_llm_prime)>(library, "lv_llm_prime"),
                   find<decltype(&lv_llm_sampler)>(library, "lv_llm_sampler"),
                   find<decltype(&lv_llm_next)>(library, "lv_llm_next"),
                   find<decltype(&lv_llm_clear)>(library, "lv_llm_clear")};
    }();
    return instance;
}

std::string run(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot run " + command);
    }
    std::array<char, 4096> buffer{};
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) {
        output.append(buffer.data(), n);
    }
    if (pclose(pipe) != 0) {
        throw std::runtime_error("failed: " + command);
    }
    return output;
}

const std::string& modelPath()
{
    static const std::string path = [] {
        auto file = std::filesystem::temp_directory_path() / "lv-llm-bench-tiny.gguf";
        run(std::string(LV_LLM_MAKE_MODEL) + " '" LV_LLM_VOCAB "' '" + file.string() + "' 7");
        return file.string();
    }();
    return path;
}

// Tokens per second that llama-bench reports for generating kGenerated tokens.
double llamaBenchTokensPerSecond()
{
    static const double rate = [] {
        const auto output = run(std::string("'" LV_LLAMA_BENCH "' -m '") + modelPath() +
                                "' -p 0 -n " + std::to_string(kGenerated) + " -t " +
                                std::to_string(kThreads) + " -r 3 -o json 2>/dev/null");
        const auto results = nlohmann::json::parse(output);
        return results.at(0).at("avg_ts").get<double>();
    }();
    return rate;
}

void LlmNext(benchmark::State& state)
{
    const auto& lv = api();
    int32_t error = 0;
    lv_llm* handle = lv.open(modelPath().c_str(), 1024, 512, 0, kThreads, 0, &error);
    if (handle == nullptr) {
        state.SkipWithError("open failed");
        return;
    }
    lv.sampler(handle, 0, 0, 0.0f, 1.0f);
    const std::string prompt = "The team agreed to review the budget on Friday";
    std::vector<int32_t> tokens(64);
    tokens.resize(static_cast<size_t>(lv.tokenize(handle, prompt.data(), static_cast<int32_t>(prompt.size()),
                                                  1, 0, tokens.data(), 64)));
    int64_t generated = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        lv.clear(handle);
        lv.prime(handle, tokens.data(), static_cast<int32_t>(tokens.size()), nullptr);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kGenerated; ++i) {
            char piece[256];
            int32_t length = 0;
            if (lv.next(handle, piece, sizeof piece, &length) != 0) {
                break;
            }
            ++generated;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    lv.close(handle);
    const double rate = seconds > 0 ? static_cast<double>(generated) / seconds : 0;
    const double reference = llamaBenchTokensPerSecond();
    state.counters["tokens_per_second"] = rate;
    state.counters["llama_bench_tokens_per_second"] = reference;
    state.counters["ratio_to_llama_bench"] = reference > 0 ? rate / reference : 0;
}
BENCHMARK(LlmNext)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
