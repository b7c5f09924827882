// Writes a tiny llama-architecture GGUF model with seeded random weights and the tokenizer of a
// vocabulary-only GGUF file, so the library's tests and benchmark can run a real model.
//
//   lv_llm_make_tiny_gguf <vocab.gguf> <out.gguf> [seed] [sliding window]
//
// With a sliding window the model is a gemma2 one, whose every other layer attends only to the last
// `window` positions; otherwise it is a plain llama one.
#include <ggml.h>
#include <gguf.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int64_t kEmbedding = 64;
constexpr int64_t kHeads = 4;
constexpr int64_t kKeyValueHeads = 2;
constexpr int64_t kFeedForward = 128;
constexpr int64_t kLayers = 2;
constexpr uint32_t kContext = 4096;

struct Writer {
    ggml_context* tensors = nullptr;
    gguf_context* file = nullptr;
    std::mt19937 random;

    void add(const std::string& name, std::vector<int64_t> shape, bool ones = false)
    {
        ggml_tensor* t = shape.size() == 1
                             ? ggml_new_tensor_1d(tensors, GGML_TYPE_F32, shape[0])
                             : ggml_new_tensor_2d(tensors, GGML_TYPE_F32, shape[0], shape[1]);
        ggml_set_name(t, name.c_str());
        auto* data = static_cast<float*>(t->data);
        std::uniform_real_distribution<float> weight(-0.25f, 0.25f);
        for (int64_t i = 0; i < ggml_nelements(t); ++i) {
            data[i] = ones ? 1.0f : weight(random);
        }
        gguf_add_tensor(file, t);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <vocab.gguf> <out.gguf> [seed] [sliding window]\n", argv[0]);
        return 2;
    }
    const unsigned seed = argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 1;
    const auto window = argc > 4 ? static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10)) : 0u;
    const std::string arch = window > 0 ? "gemma2" : "llama";

    gguf_init_params vocab_params{true, nullptr};
    gguf_context* vocab = gguf_init_from_file(argv[1], vocab_params);
    if (vocab == nullptr) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const int64_t tokens_key = gguf_find_key(vocab, "tokenizer.ggml.tokens");
    if (tokens_key < 0) {
        std::fprintf(stderr, "%s has no tokenizer\n", argv[1]);
        return 1;
    }
    const auto n_vocab = static_cast<int64_t>(gguf_get_arr_n(vocab, tokens_key));

    Writer w;
    w.random.seed(seed);
    w.file = gguf_init_empty();
    gguf_set_kv(w.file, vocab);
    gguf_free(vocab);

    const auto key = [&](const char* name) { return arch + "." + name; };
    gguf_set_val_str(w.file, "general.architecture", arch.c_str());
    gguf_set_val_str(w.file, "general.name", "lumivane-tiny-test");
    gguf_set_val_u32(w.file, key("context_length").c_str(), kContext);
    gguf_set_val_u32(w.file, key("embedding_length").c_str(), kEmbedding);
    gguf_set_val_u32(w.file, key("block_count").c_str(), kLayers);
    gguf_set_val_u32(w.file, key("feed_forward_length").c_str(), kFeedForward);
    gguf_set_val_u32(w.file, key("attention.head_count").c_str(), kHeads);
    gguf_set_val_u32(w.file, key("attention.head_count_kv").c_str(), kKeyValueHeads);
    gguf_set_val_u32(w.file, key("rope.dimension_count").c_str(), kEmbedding / kHeads);
    gguf_set_val_f32(w.file, key("attention.layer_norm_rms_epsilon").c_str(), 1e-5f);
    gguf_set_val_u32(w.file, key("vocab_size").c_str(), static_cast<uint32_t>(n_vocab));
    if (window > 0) {
        gguf_set_val_u32(w.file, key("attention.sliding_window").c_str(), window);
    }

    const int64_t kv = kEmbedding / kHeads * kKeyValueHeads;
    const size_t floats = n_vocab * kEmbedding + kEmbedding +
                          kLayers * (4 * kEmbedding + 2 * kEmbedding * kEmbedding +
                                     2 * kEmbedding * kv + 3 * kEmbedding * kFeedForward);
    ggml_init_params params{floats * sizeof(float) + 64 * ggml_tensor_overhead(), nullptr, false};
    w.tensors = ggml_init(params);

    w.add("token_embd.weight", {kEmbedding, n_vocab});
    w.add("output_norm.weight", {kEmbedding}, true);
    for (int64_t layer = 0; layer < kLayers; ++layer) {
        const std::string block = "blk." + std::to_string(layer) + ".";
        w.add(block + "attn_norm.weight", {kEmbedding}, true);
        w.add(block + "attn_q.weight", {kEmbedding, kEmbedding});
        w.add(block + "attn_k.weight", {kEmbedding, kv});
        w.add(block + "attn_v.weight", {kEmbedding, kv});
        w.add(block + "attn_output.weight", {kEmbedding, kEmbedding});
        w.add(block + "ffn_norm.weight", {kEmbedding}, true);
        w.add(block + "ffn_gate.weight", {kEmbedding, kFeedForward});
        w.add(block + "ffn_up.weight", {kEmbedding, kFeedForward});
        w.add(block + "ffn_down.weight", {kFeedForward, kEmbedding});
        if (window > 0) {
            w.add(block + "post_attention_norm.weight", {kEmbedding}, true);
            w.add(block + "post_ffw_norm.weight", {kEmbedding}, true);
        }
    }

    const bool written = gguf_write_to_file(w.file, argv[2], false);
    gguf_free(w.file);
    ggml_free(w.tensors);
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
