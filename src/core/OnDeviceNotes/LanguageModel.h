#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>

namespace lumivane {

// What a model produced for a guided call: a JSON value shaped by the schema it was given (a string for
// a plain reply), with the identity the model gave the object while it streamed.
struct GeneratedContent {
    nlohmann::json value;
    std::optional<std::string> generationID;
};

// One call: the session's instructions, the prompt, and the schema of the value asked for (none asks for
// plain text).
struct LanguageModelRequest {
    std::string instructions;
    std::string prompt;
    std::optional<nlohmann::ordered_json> schema;
    bool includeSchemaInPrompt = true;
    std::optional<int> maximumResponseTokens;
};

// A failure the model reports. The cases are the ones the note writer tells apart.
class LanguageModelError : public std::runtime_error {
public:
    enum class Case {
        contextSizeExceeded,
        rateLimited,
        guardrailViolation,
        refusal,
        unsupportedCapability,
        unsupportedLanguageOrLocale,
        timeout,
        concurrentRequests,
        assetsUnavailable,
        decodingFailure,
        internal,
    };
    explicit LanguageModelError(Case errorCase);
    Case errorCase() const { return case_; }

private:
    Case case_;
};

// A reply that does not fit the schema it was asked for.
class GeneratedContentParsingError : public std::runtime_error {
public:
    explicit GeneratedContentParsingError(const std::string& what) : std::runtime_error(what) {}
};

// The computer's own language model, used for on-device notes. Each call opens a fresh session with no
// tools. Calls block; they end with CancellationError soon after `stop` is requested.
class LanguageModel {
public:
    virtual ~LanguageModel() = default;

    virtual bool isAvailable() const = 0;
    // The context window in tokens; below 1 when the model cannot say.
    virtual int contextSize() const = 0;

    // One reply. Throws LanguageModelError, GeneratedContentParsingError or CancellationError.
    virtual GeneratedContent respond(const LanguageModelRequest& request, std::stop_token stop) = 0;
    // A streamed reply: `snapshot` is called with each partial value, then the final value is returned.
    virtual GeneratedContent streamResponse(const LanguageModelRequest& request,
                                            const std::function<void(const GeneratedContent&)>& snapshot,
                                            std::stop_token stop) = 0;

    // The model the application installed at start-up; without one, SystemLanguageModel (unavailable).
    static std::shared_ptr<LanguageModel> systemDefault();
    static void setSystemDefault(std::shared_ptr<LanguageModel> model);
};

} // namespace lumivane
