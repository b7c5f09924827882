#pragma once

#include "lv_llm.h"

#include <filesystem>
#include <string>
#include <vector>

namespace lumivane::testing {

// The library's functions, looked up by name in a library opened with dlopen as the application
// opens it (immediate binding, local symbols).
struct LlmLibrary {
    void* library = nullptr;
    decltype(&lv_llm_engine_version) engine_version = nullptr;
    decltype(&lv_llm_open) open = nullptr;
    decltype(&lv_llm_close) close = nullptr;
    decltype(&lv_llm_n_ctx) n_ctx = nullptr;
    decltype(&lv_llm_tokenize) tokenize = nullptr;
    decltype(&lv_llm_cached) cached = nullptr;
    decltype(&lv_llm_common) common = nullptr;
    decltype(&lv_llm_prime) prime = nullptr;
    decltype(&lv_llm_sampler) sampler = nullptr;
    decltype(&lv_llm_next) next = nullptr;
    decltype(&lv_llm_abort) abort = nullptr;
    decltype(&lv_llm_clear) clear = nullptr;
    decltype(&lv_llm_set_threads) set_threads = nullptr;

    // Opened once per test binary; throws when the library or a function is missing.
    static const LlmLibrary& shared();
};

// The tiny model, written once per test binary into a private temporary folder.
const std::filesystem::path& tinyModelPath();
// The same with every other layer attending only to the last kSlidingWindow positions.
constexpr int kSlidingWindow = 16;
const std::filesystem::path& slidingWindowModelPath();

// Tokenizes with the buffer protocol the application uses: ask, then allocate exactly.
std::vector<int32_t> tokenize(lv_llm* handle, const std::string& text, bool addSpecial = true);

// Generates up to `limit` pieces; stops early on any result but 0, which it returns through `last`.
std::string generate(lv_llm* handle, int limit, int32_t* last = nullptr);

// A prompt of roughly `words` words.
std::string longText(int words);

} // namespace lumivane::testing
