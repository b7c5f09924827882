#pragma once

#include "lv_llm.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace lumivane {

// liblv_llm bound by name at run time. The application does not link against it: the local model is
// offered only when the file sits in the program's own library folder and has every function.
class LvLlmLibrary {
public:
    static constexpr const char* fileName = "liblv_llm.so";

    decltype(&lv_llm_engine_version) version = nullptr;
    decltype(&lv_llm_open) open = nullptr;
    decltype(&lv_llm_close) close = nullptr;
    decltype(&lv_llm_n_ctx) nCtx = nullptr;
    decltype(&lv_llm_tokenize) tokenize = nullptr;
    decltype(&lv_llm_cached) cached = nullptr;
    decltype(&lv_llm_common) common = nullptr;
    decltype(&lv_llm_prime) prime = nullptr;
    decltype(&lv_llm_sampler) sampler = nullptr;
    decltype(&lv_llm_next) next = nullptr;
    decltype(&lv_llm_abort) abort = nullptr;
    decltype(&lv_llm_clear) clear = nullptr;
    // Optional: without it thread changes are skipped.
    decltype(&lv_llm_set_threads) setThreads = nullptr;

    // The library of this process, bound once from bundledFolder(); null when the file is missing,
    // unreadable or lacks a required function. Never released.
    static std::shared_ptr<const LvLlmLibrary> shared();
    // <program folder>/../lib/lumivane: where the build and the installation put the library.
    static std::filesystem::path bundledFolder();
    // The library file in `folder` when it is readable.
    static std::optional<std::filesystem::path> location(const std::filesystem::path& folder);
    // Opens and binds the library at `path` (RTLD_NOW | RTLD_LOCAL); null when that fails. A library
    // that is bound stays loaded for the life of the process.
    static std::shared_ptr<const LvLlmLibrary> load(const std::filesystem::path& path);

private:
    void* handle_ = nullptr;
};

} // namespace lumivane
