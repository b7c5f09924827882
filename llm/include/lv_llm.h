/* liblv_llm: a small C interface over llama.cpp for running one local GGUF model.
 *
 * Result codes (int32), the same wherever they occur:
 *    0 success                     1 end of generation (lv_llm_next)
 *   -1 invalid argument or call    -2 loading the model failed      -3 creating the context failed
 *   -4 too many tokens to count    -5 the context window is too small or full
 *   -6 decoding failed             -7 aborted                       -8 no sampler set
 *
 * Flags count as true when nonzero. Every function accepts a NULL handle and then does nothing:
 * those returning a code return -1, the count queries return 0.
 *
 * Calling order on one handle: lv_llm_open; lv_llm_sampler before the first lv_llm_next;
 * lv_llm_prime with the whole prompt, then lv_llm_next until it returns anything but 0; again
 * lv_llm_prime with the next prompt (it may share a prefix with everything decoded so far);
 * lv_llm_close last. lv_llm_abort may be called from any thread; every other call on one handle
 * must come from one thread at a time. */
#ifndef LV_LLM_H
#define LV_LLM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct lv_llm lv_llm;

/* "llama.cpp-" followed by the llama.cpp release the library was built from. */
const char* lv_llm_engine_version(void);

/* Opens the model file. n_batch <= 0 picks 512, n_gpu_layers < 0 offloads every layer,
 * n_threads <= 0 picks a count from the hardware. `error` (may be NULL) receives 0 or -1/-2/-3. */
lv_llm* lv_llm_open(const char* model_path, int32_t n_ctx, int32_t n_batch, int32_t n_gpu_layers,
                    int32_t n_threads, int32_t swa_full, int32_t* error);
void lv_llm_close(lv_llm* handle);

/* The context size in tokens. */
uint32_t lv_llm_n_ctx(const lv_llm* handle);

/* Writes the tokens of `text` into `tokens` and returns their count. A result larger than
 * `capacity` means the buffer was too small and gives the count needed (a NULL buffer with
 * capacity 0 asks only for the count). -1 for invalid arguments, -4 when the count overflows. */
int32_t lv_llm_tokenize(lv_llm* handle, const char* text, int32_t text_length, int32_t add_special,
                        int32_t parse_special, int32_t* tokens, int32_t capacity);

/* The number of tokens the context holds. */
int32_t lv_llm_cached(const lv_llm* handle);

/* The length of the common leading run of `tokens` and the tokens the context holds. */
int32_t lv_llm_common(const lv_llm* handle, const int32_t* tokens, int32_t count);

/* Brings the context to `tokens`, keeping the prefix it already holds and decoding the rest
 * (always at least the last token). `reused` (may be NULL) receives the kept count. */
int32_t lv_llm_prime(lv_llm* handle, const int32_t* tokens, int32_t count, int32_t* reused);

/* Replaces the sampler chain. A temperature of 0 or below samples greedily. */
int32_t lv_llm_sampler(lv_llm* handle, int32_t top_k, uint32_t seed, float temperature, float top_p);

/* Samples the next token and writes its text (not NUL-terminated) into `buffer`, its byte count
 * into `length`. Returns 1 at the end of generation, -1 when the piece does not fit or when
 * nothing has been decoded since open, lv_llm_clear or a failed decode. */
int32_t lv_llm_next(lv_llm* handle, char* buffer, int32_t capacity, int32_t* length);

/* Asks a running or the next lv_llm_next to stop with -7; lv_llm_prime clears the request. */
void lv_llm_abort(lv_llm* handle);

/* Empties the context. */
void lv_llm_clear(lv_llm* handle);

/* Sets the thread count for generation and batch work; below 1 restores the count chosen at open. */
void lv_llm_set_threads(lv_llm* handle, int32_t n_threads);

#ifdef __cplusplus
}
#endif

#endif /* LV_LLM_H */
