#include "core/Gemma/LvLlmLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <system_error>

namespace lumivane {

namespace {

template <typename Function>
bool bind(void* handle, Function& slot, const char* name) {
    slot = reinterpret_cast<Function>(dlsym(handle, name));
    return slot != nullptr;
}

} // namespace

std::filesystem::path LvLlmLibrary::bundledFolder() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return program.parent_path().parent_path() / "lib" / "lumivane";
}

std::optional<std::filesystem::path> LvLlmLibrary::location(const std::filesystem::path& folder) {
    if (folder.empty()) return std::nullopt;
    auto file = folder / fileName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error) || access(file.c_str(), R_OK) != 0) return std::nullopt;
    return file;
}

std::shared_ptr<const LvLlmLibrary> LvLlmLibrary::load(const std::filesystem::path& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    auto library = std::make_shared<LvLlmLibrary>();
    const bool complete = bind(handle, library->version, "lv_llm_engine_version") &&
                          bind(handle, library->open, "lv_llm_open") && bind(handle, library->close, "lv_llm_close") &&
                          bind(handle, library->nCtx, "lv_llm_n_ctx") &&
                          bind(handle, library->tokenize, "lv_llm_tokenize") &&
                          bind(handle, library->cached, "lv_llm_cached") &&
                          bind(handle, library->common, "lv_llm_common") &&
                          bind(handle, library->prime, "lv_llm_prime") &&
                          bind(handle, library->sampler, "lv_llm_sampler") &&
                          bind(handle, library->next, "lv_llm_next") && bind(handle, library->abort, "lv_llm_abort") &&
                          bind(handle, library->clear, "lv_llm_clear");
    if (!complete) {
        dlclose(handle);
        return nullptr;
    }
    bind(handle, library->setThreads, "lv_llm_set_threads");
    library->handle_ = handle;
    return library;
}

std::shared_ptr<const LvLlmLibrary> LvLlmLibrary::shared() {
    static const std::shared_ptr<const LvLlmLibrary> library = []() -> std::shared_ptr<const LvLlmLibrary> {
        const auto path = location(bundledFolder());
        return path ? load(*path) : nullptr;
    }();
    return library;
}

} // namespace lumivane
