#include "core/Gemma/LvLlmEngine.h"

#include <algorithm>
#include <array>
#include <limits>

namespace lumivane {

namespace {

[[noreturn]] void fail(GemmaFailureKind kind) { throw GemmaFailure(kind); }

// -7 aborted, -5 window; every other negative result is the engine's.
[[noreturn]] void failFor(std::int32_t result) {
    if (result == -7) fail(GemmaFailureKind::cancelled);
    if (result == -5) fail(GemmaFailureKind::window);
    fail(GemmaFailureKind::engine);
}

constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();

} // namespace

bool LvLlmEngine::isBuiltIn() { return LvLlmLibrary::shared() != nullptr; }

std::optional<std::string> LvLlmEngine::engineVersion() {
    const auto library = LvLlmLibrary::shared();
    if (!library) return std::nullopt;
    const char* text = library->version();
    if (text == nullptr) return std::nullopt;
    return std::string(text);
}

std::shared_ptr<LvLlmEngine> LvLlmEngine::open(const std::filesystem::path& model) {
    return open(LvLlmLibrary::shared(), model, OpenSettings());
}

std::shared_ptr<LvLlmEngine> LvLlmEngine::open(const std::filesystem::path& model, const OpenSettings& settings) {
    return open(LvLlmLibrary::shared(), model, settings);
}

std::shared_ptr<LvLlmEngine> LvLlmEngine::open(std::shared_ptr<const LvLlmLibrary> library,
                                               const std::filesystem::path& model, const OpenSettings& settings) {
    if (!library) fail(GemmaFailureKind::load);
    if (settings.contextTokens < std::numeric_limits<std::int32_t>::min() || settings.contextTokens > int32Max ||
        settings.batchTokens < std::numeric_limits<std::int32_t>::min() || settings.batchTokens > int32Max) {
        fail(GemmaFailureKind::load);
    }
    std::int32_t error = 0;
    lv_llm* handle = library->open(model.c_str(), static_cast<std::int32_t>(settings.contextTokens),
                                   static_cast<std::int32_t>(settings.batchTokens), settings.gpuLayers,
                                   settings.threads, settings.swaFull ? 1 : 0, &error);
    if (handle == nullptr) fail(GemmaFailureKind::load);
    return std::make_shared<LvLlmEngine>(std::move(library), handle);
}

LvLlmEngine::Loader LvLlmEngine::loader() {
    return [](const std::filesystem::path& model) -> std::shared_ptr<GemmaEngine> { return open(model); };
}

LvLlmEngine::LvLlmEngine(std::shared_ptr<const LvLlmLibrary> library, lv_llm* handle)
    : library_(std::move(library)), handle_(handle) {}

LvLlmEngine::~LvLlmEngine() {
    if (handle_ != nullptr) library_->close(handle_);
}

std::int64_t LvLlmEngine::window() const { return static_cast<std::int64_t>(library_->nCtx(handle_)); }

std::int64_t LvLlmEngine::cached() const { return std::max<std::int64_t>(library_->cached(handle_), 0); }

std::vector<std::int32_t> LvLlmEngine::tokenize(std::string_view text, bool bos, bool special) {
    if (text.size() > static_cast<std::size_t>(int32Max)) fail(GemmaFailureKind::window);
    const auto length = static_cast<std::int32_t>(text.size());
    std::vector<std::int32_t> buffer(text.size() / 2 + 16);
    const auto capacity = static_cast<std::int32_t>(buffer.size());
    const std::int32_t first =
        library_->tokenize(handle_, text.data(), length, bos ? 1 : 0, special ? 1 : 0, buffer.data(), capacity);
    if (first < 0) fail(GemmaFailureKind::engine);
    if (first <= capacity) {
        buffer.resize(static_cast<std::size_t>(first));
        return buffer;
    }
    buffer.assign(static_cast<std::size_t>(first), 0);
    const std::int32_t second =
        library_->tokenize(handle_, text.data(), length, bos ? 1 : 0, special ? 1 : 0, buffer.data(), first);
    if (second < 0 || second > first) fail(GemmaFailureKind::engine);
    buffer.resize(static_cast<std::size_t>(second));
    return buffer;
}

std::int64_t LvLlmEngine::prime(const std::vector<std::int32_t>& tokens, GemmaCancel& cancel) {
    const auto n = static_cast<std::int64_t>(tokens.size());
    const std::int64_t w = window();
    if (w < n) fail(GemmaFailureKind::window);
    if (n == 0) return 0;
    const std::int64_t common =
        std::max<std::int64_t>(library_->common(handle_, tokens.data(), static_cast<std::int32_t>(n)), 0);
    if (cancel.isCancelled()) {
        library_->abort(handle_);
        fail(GemmaFailureKind::cancelled);
    }
    std::int64_t done = common;
    while (true) {
        const std::int64_t end = std::min(n, done + primeStep);
        const std::int32_t result =
            library_->prime(handle_, tokens.data(), static_cast<std::int32_t>(end), nullptr);
        if (result != 0) failFor(result);
        if (done + primeStep >= n) return std::min(n - 1, common);
        if (cancel.isCancelled()) {
            library_->abort(handle_);
            fail(GemmaFailureKind::cancelled);
        }
        done = end;
    }
}

void LvLlmEngine::sampler(const GemmaSampling& sampling) {
    if (library_->sampler(handle_, sampling.topK, sampling.seed, sampling.temperature, sampling.topP) != 0) {
        fail(GemmaFailureKind::engine);
    }
}

GemmaStep LvLlmEngine::next(GemmaCancel& cancel) {
    if (cancel.isCancelled()) fail(GemmaFailureKind::cancelled);
    std::array<char, pieceCapacity> buffer{};
    std::int32_t length = 0;
    const std::int32_t result = library_->next(handle_, buffer.data(), pieceCapacity, &length);
    if (result < 0) failFor(result);
    if (result == 1) return GemmaStep::end();
    if (result != 0) fail(GemmaFailureKind::engine);
    const auto count = static_cast<std::size_t>(std::clamp<std::int32_t>(length, 0, pieceCapacity));
    return GemmaStep::piece(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count)));
}

void LvLlmEngine::abort() { library_->abort(handle_); }

void LvLlmEngine::clear() { library_->clear(handle_); }

void LvLlmEngine::setThreads(std::int64_t count) {
    if (library_->setThreads == nullptr) return;
    library_->setThreads(handle_, static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, 256)));
}

} // namespace lumivane
