#pragma once

#include <unicode/locid.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace lumivane {

// The on-device speech recogniser as the transcriber needs it: which languages it knows and has models
// for, and one analysis of an audio file that hands over final results as they come. The application's
// implementation runs PocketSphinx on its installed models; tests script one.
class SpeechRecognitionEngine {
public:
    enum class AssetStatus { unsupported, supported, downloading, installed };

    // One final result: its text and its time range in seconds from the start of the file.
    struct Result {
        std::string text;
        double start = 0;
        double end = 0;
    };

    // A model installation the engine offers; runs until done, throws on failure or when stopped.
    using Installation = std::function<void(std::stop_token)>;

    virtual ~SpeechRecognitionEngine() = default;

    virtual bool isAvailable() = 0;
    virtual std::vector<icu::Locale> supportedLocales() = 0;
    virtual std::vector<icu::Locale> installedLocales() = 0;
    virtual AssetStatus assetStatus(const icu::Locale& locale) = 0;
    virtual std::optional<Installation> installationRequest(const icu::Locale& locale) = 0;
    // The host a model installation downloads from (for the network log).
    virtual std::string downloadHost() const = 0;

    // Words and phrases to expect; false when the engine cannot take them (the analysis goes on without).
    virtual bool setContext(const std::vector<std::string>& contextualStrings) = 0;

    // Analyses the whole file in `locale`, calling `onResult` for each final result in order. Returns at the
    // end of the input; throws when the file cannot be read or the analysis fails, and stops early
    // (throwing CancellationError) when `stop` is requested.
    virtual void analyze(const std::filesystem::path& audio, const icu::Locale& locale,
                         const std::function<void(const Result&)>& onResult, std::stop_token stop) = 0;
};

} // namespace lumivane
