#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace lumivane {

// The error of every provider request, with a message the user may read. what() is that message.
class AIEnhancementError : public std::runtime_error {
public:
    enum class Case {
        structuredDecodingFailed,
        providerRefused,
        httpFailure,
        missingModel,
        missingCustomEndpoint,
        invalidEndpoint,
        unreadableResponse,
        emptyResponse,
        emptyComposedNote,
    };

    static AIEnhancementError structuredDecodingFailed(std::string detail) {
        return {Case::structuredDecodingFailed, 0, std::move(detail)};
    }
    static AIEnhancementError providerRefused(std::string detail) {
        return {Case::providerRefused, 0, std::move(detail)};
    }
    static AIEnhancementError httpFailure(int status, std::string detail) {
        return {Case::httpFailure, status, std::move(detail)};
    }
    static AIEnhancementError missingModel() { return {Case::missingModel, 0, {}}; }
    static AIEnhancementError missingCustomEndpoint() { return {Case::missingCustomEndpoint, 0, {}}; }
    static AIEnhancementError invalidEndpoint() { return {Case::invalidEndpoint, 0, {}}; }
    static AIEnhancementError unreadableResponse() { return {Case::unreadableResponse, 0, {}}; }
    static AIEnhancementError emptyResponse() { return {Case::emptyResponse, 0, {}}; }
    static AIEnhancementError emptyComposedNote() { return {Case::emptyComposedNote, 0, {}}; }

    Case which() const { return case_; }
    // The HTTP status of an httpFailure; 0 otherwise.
    int status() const { return status_; }
    // The detail of the three cases that carry one; empty otherwise.
    const std::string& detail() const { return detail_; }
    bool hasDetail() const;
    // The case's name ("missingModel"), as diagnostic lines write it.
    std::string_view caseName() const;
    const std::string& errorDescription() const { return description_; }

    // The same case with `detail` in place of its own.
    AIEnhancementError withDetail(std::string detail) const { return {case_, status_, std::move(detail)}; }

    bool operator==(const AIEnhancementError& other) const {
        return case_ == other.case_ && status_ == other.status_ && detail_ == other.detail_;
    }

private:
    AIEnhancementError(Case which, int status, std::string detail);
    static std::string describe(Case which, int status, const std::string& detail);

    Case case_;
    int status_;
    std::string detail_;
    std::string description_;
};

// Any other error of a provider operation once the key is scrubbed from it: its code (a URL error's
// code, else 0) and its description alone.
class AIEnhancementDomainError : public std::runtime_error {
public:
    static constexpr const char* domain = "Lumivane.AIEnhancement";
    AIEnhancementDomainError(int code, const std::string& description)
        : std::runtime_error(description), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

} // namespace lumivane
