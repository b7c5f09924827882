#pragma once

#include "core/Transcription/SpeechLocaleReservations.h"
#include "core/Transcription/SpeechRecognitionEngine.h"
#include "core/Transcription/Transcriber.h"

#include <unicode/locid.h>

#include <memory>
#include <optional>
#include <string_view>

namespace lumivane {

// The transcription engine on the on-device recogniser: one channel file in, one line per final result
// out ("Me" for the microphone, "Them" for the call), sorted by start. Each stage has a time limit and a
// diagnostics line; the analysis fails only when no result comes for `analysisStallSeconds` of awake time.
class AppleSpeechTranscriber final : public Transcriber {
public:
    static constexpr double analysisStallSeconds = 300;

    AppleSpeechTranscriber(icu::Locale locale, std::vector<std::string> contextualStrings,
                           std::shared_ptr<SpeechRecognitionEngine> engine,
                           std::shared_ptr<SpeechLocaleReservations> reservations = SpeechLocaleReservations::shared());

    // Stops with CancellationError when the context's stop token is requested.
    std::vector<TranscriptSegment> transcribe(const std::filesystem::path& audio, AudioChannel channel,
                                              const RunContext& context) override;

    const icu::Locale& locale() const { return locale_; }
    const std::vector<std::string>& contextualStrings() const { return contextualStrings_; }

    // The language setting ("auto", "en-US", "pt_br") as a locale; "auto" and empty give the current one.
    static icu::Locale locale(std::string_view languageCode);
    // Which supported locale serves a language setting, or none when the language is not supported.
    static std::optional<icu::Locale> pickLocale(std::string_view languageCode, const std::vector<icu::Locale>& supported,
                                                 const std::vector<icu::Locale>& installed, const icu::Locale& current);
    static std::optional<icu::Locale> resolveLocale(SpeechRecognitionEngine& engine, std::string_view languageCode);
    static bool supports(SpeechRecognitionEngine& engine, const icu::Locale& locale);

    // Seconds to whole milliseconds, halves away from zero; not finite or not above 0 gives 0.
    static std::int64_t milliseconds(double seconds);
    static std::optional<TranscriptSegment> segment(std::string_view text, double start, double end,
                                                    AudioChannel channel);

private:
    template <typename T>
    T timedStage(const std::string& stage, double seconds, std::function<T(std::stop_token)> operation,
                 std::stop_token stop);

    icu::Locale locale_;
    std::vector<std::string> contextualStrings_;
    std::shared_ptr<SpeechRecognitionEngine> engine_;
    std::shared_ptr<SpeechLocaleReservations> reservations_;
};

} // namespace lumivane
