#include "core/AIProviders/AIEnhancementError.h"

#include "core/AIProviders/AILocalization.h"
#include "core/Localization/LocalizedFormat.h"

namespace lumivane {

AIEnhancementError::AIEnhancementError(Case which, int status, std::string detail)
    : std::runtime_error(describe(which, status, detail)), case_(which), status_(status), detail_(std::move(detail)),
      description_(what()) {}

bool AIEnhancementError::hasDetail() const {
    return case_ == Case::structuredDecodingFailed || case_ == Case::providerRefused || case_ == Case::httpFailure;
}

std::string_view AIEnhancementError::caseName() const {
    switch (case_) {
    case Case::structuredDecodingFailed: return "structuredDecodingFailed";
    case Case::providerRefused: return "providerRefused";
    case Case::httpFailure: return "httpFailure";
    case Case::missingModel: return "missingModel";
    case Case::missingCustomEndpoint: return "missingCustomEndpoint";
    case Case::invalidEndpoint: return "invalidEndpoint";
    case Case::unreadableResponse: return "unreadableResponse";
    case Case::emptyResponse: return "emptyResponse";
    case Case::emptyComposedNote: return "emptyComposedNote";
    }
    return "unknown";
}

std::string AIEnhancementError::describe(Case which, int status, const std::string& detail) {
    switch (which) {
    case Case::structuredDecodingFailed:
        return fillPlaces(aiText("The provider's structured response could not be read: %@"), {detail});
    case Case::providerRefused:
        return fillPlaces(aiText("The provider refused the request: %@"), {detail});
    case Case::httpFailure: {
        const long long code = status;
        if (detail.empty())
            return fillPlaces(aiText("The provider returned an error (HTTP %lld). The local Smart Note is untouched."),
                              {code});
        return fillPlaces(aiText("The provider returned an error (HTTP %lld): %@"), {code, detail});
    }
    case Case::missingModel: return aiText("Choose a model name in the Note writing settings.");
    case Case::missingCustomEndpoint: return aiText("Enter the custom endpoint URL in the Note writing settings.");
    case Case::invalidEndpoint: return aiText("The endpoint URL is not valid.");
    case Case::unreadableResponse: return aiText("The provider's response could not be read.");
    case Case::emptyResponse: return aiText("The provider returned no note text. The local Smart Note is untouched.");
    case Case::emptyComposedNote:
        return aiText("The note came back empty. Your previous note is unchanged. Try Improve again.");
    }
    return {};
}

} // namespace lumivane
