#pragma once

#include "core/Transcription/SpeechRecognitionEngine.h"

#include <filesystem>
#include <mutex>

namespace lumivane {

// The on-device recogniser: PocketSphinx with the models installed under `modelRoot` (one folder per
// language, as the Debian packages lay them out: "en-us/en-us" acoustic model, "en-us/en-us.lm.bin",
// "en-us/cmudict-en-us.dict"). Nothing is ever downloaded: a language without an installed model is not
// offered. Audio is read from 16-bit PCM WAV files and split into utterances at pauses; each utterance is
// one final result.
class SystemSpeechRecognitionEngine final : public SpeechRecognitionEngine {
public:
    struct Options {
        std::filesystem::path modelRoot = "/usr/share/pocketsphinx/model";
        // A JSGF grammar that replaces the language model (a small vocabulary), when set.
        std::optional<std::string> grammar;
    };

    SystemSpeechRecognitionEngine() : SystemSpeechRecognitionEngine(Options{}) {}
    explicit SystemSpeechRecognitionEngine(Options options);

    bool isAvailable() override;
    std::vector<icu::Locale> supportedLocales() override;
    std::vector<icu::Locale> installedLocales() override;
    AssetStatus assetStatus(const icu::Locale& locale) override;
    std::optional<Installation> installationRequest(const icu::Locale& locale) override;
    std::string downloadHost() const override { return "localhost"; }
    bool setContext(const std::vector<std::string>& contextualStrings) override;
    void analyze(const std::filesystem::path& audio, const icu::Locale& locale,
                 const std::function<void(const Result&)>& onResult, std::stop_token stop) override;

    // 16-bit PCM WAV as mono samples at 16 kHz (other rates are resampled). Throws on anything else.
    static std::vector<std::int16_t> readMonoWave16k(const std::filesystem::path& file);

private:
    struct Model {
        icu::Locale locale;
        std::filesystem::path acousticModel;
        std::filesystem::path languageModel;
        std::filesystem::path dictionary;
    };
    std::vector<Model> models();

    Options options_;
};

} // namespace lumivane
