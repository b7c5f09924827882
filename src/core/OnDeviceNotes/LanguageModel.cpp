#include "core/OnDeviceNotes/LanguageModel.h"

#include "core/OnDeviceNotes/SystemLanguageModel.h"

#include "core/concurrency/Cancellation.h"

#include <mutex>

namespace lumivane {

namespace {

const char* describe(LanguageModelError::Case errorCase) {
    using C = LanguageModelError::Case;
    switch (errorCase) {
    case C::contextSizeExceeded: return "The model's context window was exceeded.";
    case C::rateLimited: return "The model is rate limited.";
    case C::guardrailViolation: return "The model's guardrails declined the request.";
    case C::refusal: return "The model refused the request.";
    case C::unsupportedCapability: return "The model does not support this request.";
    case C::unsupportedLanguageOrLocale: return "The model does not support this language.";
    case C::timeout: return "The model timed out.";
    case C::concurrentRequests: return "The model is busy with another request.";
    case C::assetsUnavailable: return "The model's assets are not available.";
    case C::decodingFailure: return "The model's reply could not be decoded.";
    case C::internal: return "The model failed.";
    }
    return "The model failed.";
}

std::mutex installedMutex;
std::shared_ptr<LanguageModel>& installed() {
    static std::shared_ptr<LanguageModel> model = std::make_shared<SystemLanguageModel>();
    return model;
}

} // namespace

GeneratedContent SystemLanguageModel::respond(const LanguageModelRequest&, std::stop_token) {
    throw LanguageModelError(LanguageModelError::Case::assetsUnavailable);
}

GeneratedContent SystemLanguageModel::streamResponse(const LanguageModelRequest&,
                                                     const std::function<void(const GeneratedContent&)>&,
                                                     std::stop_token) {
    throw LanguageModelError(LanguageModelError::Case::assetsUnavailable);
}

LanguageModelError::LanguageModelError(Case errorCase) : std::runtime_error(describe(errorCase)), case_(errorCase) {}

std::shared_ptr<LanguageModel> LanguageModel::systemDefault() {
    std::lock_guard lock(installedMutex);
    return installed();
}

void LanguageModel::setSystemDefault(std::shared_ptr<LanguageModel> model) {
    std::lock_guard lock(installedMutex);
    installed() = model ? std::move(model) : std::make_shared<SystemLanguageModel>();
}

} // namespace lumivane
