#include "LlmFixture.h"

#include "support/ChildProcess.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace lumivane::testing {

namespace {

template <typename Function>
void bind(void* library, Function& slot, const char* name)
{
    slot = reinterpret_cast<Function>(dlsym(library, name));
    if (slot == nullptr) {
        throw std::runtime_error(std::string("missing function ") + name);
    }
}

struct ModelFolder {
    std::filesystem::path folder;
    std::filesystem::path model;
    std::filesystem::path slidingWindowModel;

    ModelFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lv-llm-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        folder = pattern;
        model = folder / "tiny.gguf";
        slidingWindowModel = folder / "tiny-sliding-window.gguf";
        make({model.string(), "7"});
        make({slidingWindowModel.string(), "7", std::to_string(kSlidingWindow)});
    }
    static void make(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {LV_LLM_MAKE_MODEL, LV_LLM_VOCAB};
        argv.insert(argv.end(), args.begin(), args.end());
        auto child = ChildProcess::spawn(argv);
        const auto status = child.wait(std::chrono::seconds(60));
        if (!status || !status->succeeded()) {
            throw std::runtime_error("writing a tiny model failed: " + child.standardError());
        }
    }
    ~ModelFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

} // namespace

const LlmLibrary& LlmLibrary::shared()
{
    static const LlmLibrary instance = [] {
        LlmLibrary lib;
        lib.library = dlopen(LV_LLM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (lib.library == nullptr) {
            throw std::runtime_error(std::string("dlopen failed: ") + dlerror());
        }
        bind(lib.library, lib.engine_version, "lv_llm_engine_version");
        bind(lib.library, lib.open, "lv_llm_open");
        bind(lib.library, lib.close, "lv_llm_close");
        bind(lib.library, lib.n_ctx, "lv_llm_n_ctx");
        bind(lib.library, lib.tokenize, "lv_llm_tokenize");
        bind(lib.library, lib.cached, "lv_llm_cached");
        bind(lib.library, lib.common, "lv_llm_common");
        bind(lib.library, lib.prime, "lv_llm_prime");
        bind(lib.library, lib.sampler, "lv_llm_sampler");
        bind(lib.library, lib.next, "lv_llm_next");
        bind(lib.library, lib.abort, "lv_llm_abort");
        bind(lib.library, lib.clear, "lv_llm_clear");
        bind(lib.library, lib.set_threads, "lv_llm_set_threads");
        return lib;
    }();
    return instance;
}

namespace {
const ModelFolder& models()
{
    static const ModelFolder folder;
    return folder;
}
} // namespace

const std::filesystem::path& tinyModelPath() { return models().model; }
const std::filesystem::path& slidingWindowModelPath() { return models().slidingWindowModel; }

std::vector<int32_t> tokenize(lv_llm* handle, const std::string& text, bool addSpecial)
{
    const auto& lib = LlmLibrary::shared();
    const auto length = static_cast<int32_t>(text.size());
    const int32_t needed = lib.tokenize(handle, text.data(), length, addSpecial, 0, nullptr, 0);
    if (needed < 0) {
        throw std::runtime_error("tokenize failed");
    }
    std::vector<int32_t> tokens(static_cast<size_t>(needed));
    const int32_t count = lib.tokenize(handle, text.data(), length, addSpecial, 0, tokens.data(), needed);
    if (count != needed) {
        throw std::runtime_error("tokenize gave another count the second time");
    }
    return tokens;
}

std::string generate(lv_llm* handle, int limit, int32_t* last)
{
    const auto& lib = LlmLibrary::shared();
    std::string text;
    int32_t result = 0;
    for (int i = 0; i < limit; ++i) {
        char buffer[256];
        int32_t length = -1;
        result = lib.next(handle, buffer, sizeof buffer, &length);
        if (result != 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(length));
    }
    if (last != nullptr) {
        *last = result;
    }
    return text;
}

std::string longText(int words)
{
    static const char* const vocabulary[] = {"meeting", "notes", "budget", "review", "the", "team",
                                             "agreed", "to", "ship", "on", "Friday", "and"};
    std::string text;
    for (int i = 0; i < words; ++i) {
        text += vocabulary[(i * 7 + i / 3) % 12];
        text += ' ';
    }
    return text;
}

} // namespace lumivane::testing
