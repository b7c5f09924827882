#pragma once

#include "core/Gemma/GemmaEngine.h"
#include "core/Gemma/LvLlmLibrary.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lumivane {

// The engine over one model opened in liblv_llm. Closes the model when destroyed.
class LvLlmEngine final : public GemmaEngine {
public:
    struct OpenSettings {
        std::int64_t contextTokens = 32768;
        std::int64_t batchTokens = 1024;
        std::int32_t gpuLayers = -1;
        std::int32_t threads = 0;
        bool swaFull = false;
        bool operator==(const OpenSettings&) const = default;
    };

    // Tokens primed per step, so a long prompt can be cancelled between steps.
    static constexpr std::int64_t primeStep = 4096;
    static constexpr std::int32_t pieceCapacity = 256;

    using Loader = std::function<std::shared_ptr<GemmaEngine>(const std::filesystem::path&)>;

    // True when the process's library is bound.
    static bool isBuiltIn();
    static std::optional<std::string> engineVersion();
    // Opens with the process's library; throws GemmaFailure load.
    static std::shared_ptr<LvLlmEngine> open(const std::filesystem::path& model);
    static std::shared_ptr<LvLlmEngine> open(const std::filesystem::path& model, const OpenSettings& settings);
    static std::shared_ptr<LvLlmEngine> open(std::shared_ptr<const LvLlmLibrary> library,
                                             const std::filesystem::path& model, const OpenSettings& settings);
    // Opens a model file with the default settings.
    static Loader loader();

    LvLlmEngine(std::shared_ptr<const LvLlmLibrary> library, lv_llm* handle);
    ~LvLlmEngine() override;
    LvLlmEngine(const LvLlmEngine&) = delete;
    LvLlmEngine& operator=(const LvLlmEngine&) = delete;

    std::int64_t window() const override;
    std::vector<std::int32_t> tokenize(std::string_view text, bool bos, bool special) override;
    std::int64_t prime(const std::vector<std::int32_t>& tokens, GemmaCancel& cancel) override;
    void sampler(const GemmaSampling& sampling) override;
    GemmaStep next(GemmaCancel& cancel) override;
    std::int64_t cached() const override;
    void abort() override;
    void clear() override;
    void setThreads(std::int64_t count) override;

private:
    std::shared_ptr<const LvLlmLibrary> library_;
    lv_llm* handle_;
};

} // namespace lumivane
