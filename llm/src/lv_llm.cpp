#include "lv_llm.h"

#include "ThreadChoice.h"

#include <llama.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#ifndef LV_LLM_ENGINE_VERSION
#error "LV_LLM_ENGINE_VERSION names the llama.cpp release built against"
#endif

struct lv_llm {
    llama_model* model = nullptr;
    llama_context* ctx = nullptr;
    const llama_vocab* vocab = nullptr;
    llama_sampler* sampler = nullptr;
    int32_t n_batch = 0;
    int32_t n_threads = 0;
    bool swa_full = false;
    // Exactly the tokens sequence 0 of the context memory holds, in order.
    std::vector<llama_token> tokens;
    // True once a decode has left logits for the tokens held; sampling without them aborts the
    // whole process inside llama.cpp.
    bool has_output = false;
    std::atomic<bool> abort_flag{false};
};

namespace {

enum : int32_t {
    kOk = 0,
    kEndOfGeneration = 1,
    kInvalid = -1,
    kLoadFailed = -2,
    kContextFailed = -3,
    kTooManyTokens = -4,
    kWindow = -5,
    kDecodeFailed = -6,
    kAborted = -7,
    kNoSampler = -8,
};

std::once_flag backend_once;

void quiet_log(ggml_log_level, const char*, void*) {}

bool abort_requested(void* data)
{
    return static_cast<lv_llm*>(data)->abort_flag.load(std::memory_order_relaxed);
}

void write_error(int32_t* error, int32_t code)
{
    if (error != nullptr) {
        *error = code;
    }
}

void forget_all(lv_llm* h)
{
    llama_memory_clear(llama_get_memory(h->ctx), true);
    h->tokens.clear();
    h->has_output = false;
}

int32_t common_prefix(const lv_llm* h, const int32_t* tokens, int32_t count)
{
    const auto limit = std::min<size_t>(static_cast<size_t>(count), h->tokens.size());
    size_t i = 0;
    while (i < limit && h->tokens[i] == tokens[i]) {
        ++i;
    }
    return static_cast<int32_t>(i);
}

// A sliding-window cache without the full window has already evicted old positions: it accepts a
// partial removal but would then decode without them. Keeping the first `kept` tokens is only sound
// when the positions the next token can attend to are still held.
bool window_holds_prefix(const lv_llm* h, llama_memory_t memory, int32_t kept)
{
    const int32_t n_swa = llama_model_n_swa(h->model);
    if (kept <= 0 || n_swa <= 0 || h->swa_full) {
        return true;
    }
    const llama_pos lowest = llama_memory_seq_pos_min(memory, 0);
    const llama_pos needed = std::max(0, kept - n_swa);
    return lowest >= 0 && lowest <= needed;
}

// Decodes `count` tokens in one batch. On failure the memory is emptied, as llama.cpp may have
// left part of the batch in it.
int32_t decode(lv_llm* h, llama_token* tokens, int32_t count)
{
    const int32_t result = llama_decode(h->ctx, llama_batch_get_one(tokens, count));
    if (result != 0) {
        forget_all(h);
        return result == 2 ? kAborted : kDecodeFailed;
    }
    h->tokens.insert(h->tokens.end(), tokens, tokens + count);
    h->has_output = true;
    return kOk;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) const char* lv_llm_engine_version(void)
{
    return "llama.cpp-" LV_LLM_ENGINE_VERSION;
}

__attribute__((visibility("default"))) lv_llm* lv_llm_open(const char* model_path, int32_t n_ctx,
                                                          int32_t n_batch, int32_t n_gpu_layers,
                                                          int32_t n_threads, int32_t swa_full,
                                                          int32_t* error)
{
    if (model_path == nullptr || n_ctx <= 0) {
        write_error(error, kInvalid);
        return nullptr;
    }
    try {
        std::call_once(backend_once, [] {
            llama_log_set(quiet_log, nullptr);
            llama_backend_init();
        });
        llama_log_set(quiet_log, nullptr);

        auto* h = new lv_llm;
        h->swa_full = swa_full != 0;

        llama_model_params model_params = llama_model_default_params();
        model_params.n_gpu_layers = n_gpu_layers < 0 ? 999 : n_gpu_layers;
        h->model = llama_model_load_from_file(model_path, model_params);
        if (h->model == nullptr) {
            delete h;
            write_error(error, kLoadFailed);
            return nullptr;
        }
        h->vocab = llama_model_get_vocab(h->model);

        h->n_batch = lumivane::llm::chooseBatch(n_batch);
        h->n_threads = lumivane::llm::chooseThreadCount(n_threads, std::thread::hardware_concurrency());
        llama_context_params context_params = llama_context_default_params();
        context_params.n_ctx = static_cast<uint32_t>(n_ctx);
        context_params.n_batch = static_cast<uint32_t>(h->n_batch);
        context_params.n_ubatch = static_cast<uint32_t>(lumivane::llm::chooseMicroBatch(h->n_batch));
        context_params.n_seq_max = 1;
        context_params.n_threads = h->n_threads;
        context_params.n_threads_batch = h->n_threads;
        context_params.flash_attn_type = LLAMA_FLASH_ATTN_TYPE_AUTO;
        context_params.abort_callback = abort_requested;
        context_params.abort_callback_data = h;
        context_params.no_perf = true;
        context_params.swa_full = h->swa_full;
        h->ctx = llama_init_from_model(h->model, context_params);
        if (h->ctx == nullptr) {
            llama_model_free(h->model);
            delete h;
            write_error(error, kContextFailed);
            return nullptr;
        }
        write_error(error, kOk);
        return h;
    } catch (...) {
        write_error(error, kInvalid);
        return nullptr;
    }
}

__attribute__((visibility("default"))) void lv_llm_close(lv_llm* handle)
{
    if (handle == nullptr) {
        return;
    }
    if (handle->sampler != nullptr) {
        llama_sampler_free(handle->sampler);
    }
    llama_free(handle->ctx);
    llama_model_free(handle->model);
    delete handle;
}

__attribute__((visibility("default"))) uint32_t lv_llm_n_ctx(const lv_llm* handle)
{
    return handle == nullptr ? 0 : llama_n_ctx(handle->ctx);
}

__attribute__((visibility("default"))) int32_t lv_llm_tokenize(lv_llm* handle, const char* text,
                                                              int32_t text_length, int32_t add_special,
                                                              int32_t parse_special, int32_t* tokens,
                                                              int32_t capacity)
{
    if (handle == nullptr || text == nullptr || text_length < 0 || capacity < 0 ||
        (tokens == nullptr && capacity > 0)) {
        return kInvalid;
    }
    try {
        const int32_t result = llama_tokenize(handle->vocab, text, text_length, tokens, capacity,
                                              add_special != 0, parse_special != 0);
        if (result >= 0) {
            return result;
        }
        if (result == INT32_MIN) {
            return kTooManyTokens;
        }
        return -result;
    } catch (...) {
        return kInvalid;
    }
}

__attribute__((visibility("default"))) int32_t lv_llm_cached(const lv_llm* handle)
{
    return handle == nullptr ? 0 : static_cast<int32_t>(handle->tokens.size());
}

__attribute__((visibility("default"))) int32_t lv_llm_common(const lv_llm* handle, const int32_t* tokens,
                                                            int32_t count)
{
    if (handle == nullptr || count < 0 || (tokens == nullptr && count > 0)) {
        return 0;
    }
    return common_prefix(handle, tokens, count);
}

__attribute__((visibility("default"))) int32_t lv_llm_prime(lv_llm* handle, const int32_t* tokens,
                                                           int32_t count, int32_t* reused)
{
    if (handle == nullptr || count < 0 || (tokens == nullptr && count > 0)) {
        return kInvalid;
    }
    lv_llm* h = handle;
    h->abort_flag.store(false);
    if (static_cast<uint32_t>(count) > llama_n_ctx(h->ctx)) {
        return kWindow;
    }
    try {
        int32_t p = common_prefix(h, tokens, count);
        if (count > 0 && p == count) {
            --p; // decode the last token again, so the context ends with fresh output
        }
        if (static_cast<size_t>(p) < h->tokens.size()) {
            llama_memory_t memory = llama_get_memory(h->ctx);
            if (!window_holds_prefix(h, memory, p) || !llama_memory_seq_rm(memory, 0, p, -1)) {
                llama_memory_clear(memory, true);
                p = 0;
            }
            h->tokens.resize(static_cast<size_t>(p));
            h->has_output = false;
        }
        if (reused != nullptr) {
            *reused = p;
        }
        std::vector<llama_token> pending(tokens + p, tokens + count);
        for (size_t start = 0; start < pending.size(); start += static_cast<size_t>(h->n_batch)) {
            if (h->abort_flag.load()) {
                return kAborted;
            }
            const auto chunk = std::min(pending.size() - start, static_cast<size_t>(h->n_batch));
            const int32_t result = decode(h, pending.data() + start, static_cast<int32_t>(chunk));
            if (result != kOk) {
                return result;
            }
        }
        return kOk;
    } catch (...) {
        forget_all(h);
        return kDecodeFailed;
    }
}

__attribute__((visibility("default"))) int32_t lv_llm_sampler(lv_llm* handle, int32_t top_k, uint32_t seed,
                                                             float temperature, float top_p)
{
    if (handle == nullptr) {
        return kInvalid;
    }
    if (handle->sampler != nullptr) {
        llama_sampler_free(handle->sampler);
        handle->sampler = nullptr;
    }
    llama_sampler* chain = llama_sampler_chain_init(llama_sampler_chain_default_params());
    if (temperature <= 0.0f) {
        llama_sampler_chain_add(chain, llama_sampler_init_greedy());
    } else {
        if (top_k >= 1) {
            llama_sampler_chain_add(chain, llama_sampler_init_top_k(top_k));
        }
        if (top_p < 1.0f) {
            llama_sampler_chain_add(chain, llama_sampler_init_top_p(top_p, 1));
        }
        llama_sampler_chain_add(chain, llama_sampler_init_temp(temperature));
        llama_sampler_chain_add(chain, llama_sampler_init_dist(seed));
    }
    handle->sampler = chain;
    return kOk;
}

__attribute__((visibility("default"))) int32_t lv_llm_next(lv_llm* handle, char* buffer, int32_t capacity,
                                                          int32_t* length)
{
    if (handle == nullptr || buffer == nullptr || capacity < 1 || length == nullptr) {
        return kInvalid;
    }
    lv_llm* h = handle;
    *length = 0;
    if (h->sampler == nullptr) {
        return kNoSampler;
    }
    if (h->abort_flag.load()) {
        return kAborted;
    }
    if (h->tokens.size() >= llama_n_ctx(h->ctx)) {
        return kWindow;
    }
    if (!h->has_output) {
        return kInvalid;
    }
    try {
        llama_token token = llama_sampler_sample(h->sampler, h->ctx, -1);
        if (llama_vocab_is_eog(h->vocab, token)) {
            return kEndOfGeneration;
        }
        const int32_t written = llama_token_to_piece(h->vocab, token, buffer, capacity, 0, true);
        if (written < 0) {
            return kInvalid;
        }
        *length = written;
        return decode(h, &token, 1);
    } catch (...) {
        forget_all(h);
        return kDecodeFailed;
    }
}

__attribute__((visibility("default"))) void lv_llm_abort(lv_llm* handle)
{
    if (handle != nullptr) {
        handle->abort_flag.store(true);
    }
}

__attribute__((visibility("default"))) void lv_llm_clear(lv_llm* handle)
{
    if (handle != nullptr) {
        forget_all(handle);
    }
}

__attribute__((visibility("default"))) void lv_llm_set_threads(lv_llm* handle, int32_t n_threads)
{
    if (handle == nullptr) {
        return;
    }
    const int32_t count = n_threads < 1 ? handle->n_threads : n_threads;
    llama_set_n_threads(handle->ctx, count, count);
}

} // extern "C"
