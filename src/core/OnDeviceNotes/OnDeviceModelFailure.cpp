#include "core/OnDeviceNotes/OnDeviceModelFailure.h"

#include "core/OnDeviceNotes/LanguageModel.h"
#include "core/OnDeviceNotes/OnDeviceNoteWriterError.h"
#include "core/base/TypeName.h"
#include "core/concurrency/Cancellation.h"
#include "core/text/UnicodeText.h"

#include <system_error>

namespace lumivane {

namespace {

using Kind = OnDeviceModelFailure::Kind;

OnDeviceModelFailure fromModelError(const LanguageModelError& error) {
    using C = LanguageModelError::Case;
    switch (error.errorCase()) {
    case C::contextSizeExceeded: return Kind::contextOverflow;
    case C::rateLimited: return Kind::rateLimited;
    case C::guardrailViolation: return Kind::guardrail;
    case C::refusal: return Kind::refusal;
    case C::unsupportedCapability: return Kind::unsupported;
    case C::unsupportedLanguageOrLocale: return Kind::unsupportedLanguage;
    case C::timeout: return Kind::timeout;
    case C::concurrentRequests: return Kind::busy;
    case C::assetsUnavailable: return Kind::modelUnavailable;
    case C::decodingFailure: return Kind::decoding;
    case C::internal: break;
    }
    return OnDeviceModelFailure::other("LumivaneCore.LanguageModelError", static_cast<std::int64_t>(error.errorCase()));
}

// "lumivane::FileError" reads as the domain "lumivane.FileError".
std::string domainOf(const std::exception& error) {
    return text::replacingAll(qualifiedTypeName(error), "::", ".");
}

std::string safeDomain(const std::string& domain) {
    std::string kept;
    std::size_t count = 0;
    for (const char32_t c : text::toUtf32(domain)) {
        if (count == 80) break;
        if (text::isLetterOrNumber(c) || c == U'.' || c == U'_' || c == U'-') {
            text::appendUtf8(kept, c);
            ++count;
        }
    }
    return kept.empty() ? "unknown" : kept;
}

} // namespace

OnDeviceModelFailure OnDeviceModelFailure::other(std::string domain, std::int64_t code) {
    OnDeviceModelFailure failure(Kind::other);
    failure.domain = std::move(domain);
    failure.code = code;
    return failure;
}

std::string OnDeviceModelFailure::name() const {
    switch (kind) {
    case Kind::other: return "other";
    case Kind::contextOverflow: return "context-overflow";
    case Kind::guardrail: return "guardrail";
    case Kind::refusal: return "refusal";
    case Kind::rateLimited: return "rate-limited";
    case Kind::busy: return "busy";
    case Kind::timeout: return "timeout";
    case Kind::modelUnavailable: return "model-unavailable";
    case Kind::unsupportedLanguage: return "unsupported-language";
    case Kind::unsupported: return "unsupported";
    case Kind::decoding: return "decoding";
    case Kind::cancelled: return "cancelled";
    }
    return "other";
}

bool OnDeviceModelFailure::isModelWide() const {
    switch (kind) {
    case Kind::other:
    case Kind::rateLimited:
    case Kind::busy:
    case Kind::timeout:
    case Kind::modelUnavailable: return true;
    default: return false;
    }
}

std::string OnDeviceModelFailure::logFields() const {
    if (kind == Kind::other) return "category=other domain=" + safeDomain(domain) + " code=" + std::to_string(code);
    return "category=" + name();
}

OnDeviceModelFailure OnDeviceModelFailure::classify(std::exception_ptr error) {
    if (!error) return other("unknown", 0);
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return Kind::cancelled;
    } catch (const OnDeviceNoteWriterError& writerError) {
        switch (writerError.errorCase()) {
        case OnDeviceNoteWriterError::Case::unavailable: return Kind::modelUnavailable;
        case OnDeviceNoteWriterError::Case::modelNotResponding: return Kind::timeout;
        case OnDeviceNoteWriterError::Case::emptyTranscript: return other("LumivaneCore.OnDeviceNoteWriterError", 2);
        case OnDeviceNoteWriterError::Case::noChunkSucceeded: return other("LumivaneCore.OnDeviceNoteWriterError", 3);
        }
        return other("LumivaneCore.OnDeviceNoteWriterError", 0);
    } catch (const LanguageModelError& modelError) {
        return fromModelError(modelError);
    } catch (const GeneratedContentParsingError&) {
        return Kind::decoding;
    } catch (const std::system_error& systemError) {
        return other(systemError.code().category().name(), systemError.code().value());
    } catch (const std::exception& other) {
        return OnDeviceModelFailure::other(domainOf(other), 1);
    } catch (...) {
        return other("unknown", 0);
    }
}

bool OnDeviceModelFailure::laterRetryMayHelp(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const OnDeviceNoteWriterError& writerError) {
        if (writerError.errorCase() == OnDeviceNoteWriterError::Case::noChunkSucceeded ||
            writerError.errorCase() == OnDeviceNoteWriterError::Case::emptyTranscript)
            return false;
    } catch (...) {
    }
    switch (classify(error).kind) {
    case Kind::contextOverflow:
    case Kind::guardrail:
    case Kind::refusal:
    case Kind::unsupportedLanguage:
    case Kind::unsupported:
    case Kind::decoding: return false;
    default: return true;
    }
}

} // namespace lumivane
