#include "core/Transcription/AppleSpeechTranscriber.h"

#include "core/NetworkLog/NetworkRecorder.h"
#include "core/Processing/ProcessingDiagnostics.h"
#include "core/Transcription/AppleSpeechTranscriberError.h"
#include "core/Transcription/SpeechDeadline.h"
#include "core/Transcription/WhisperCLIError.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cxxabi.h>
#include <deque>
#include <limits>
#include <thread>

namespace lumivane {

namespace {

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void diagnostics(const std::string& line) {
    if (ProcessingDiagnostics::isSet()) ProcessingDiagnostics::send(line);
}

// The qualified name of the exception in flight ("lumivane::SpeechDeadlineError").
std::string currentErrorTypeName() {
    const auto* type = abi::__cxa_current_exception_type();
    if (!type) return "unknown";
    int status = 0;
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type->name();
    std::free(demangled);
    return name;
}

std::string trim(std::string_view text) {
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
    auto end = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
    return begin < end ? std::string(begin, end) : std::string();
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool isAutomatic(const std::string& trimmed) { return trimmed.empty() || lower(trimmed) == "auto"; }

std::string language(const icu::Locale& locale) { return locale.getLanguage(); }
std::string region(const icu::Locale& locale) { return locale.getCountry(); }

// What one pull from the result stream gave.
struct Pulled {
    bool ended = false;
    std::optional<TranscriptSegment> segment;
};

// The results of one analysis, produced by the feeder and taken one pull at a time by the collector.
struct ResultFeed {
    std::mutex mutex;
    std::condition_variable_any changed;
    std::deque<std::optional<TranscriptSegment>> items;
    bool finished = false;
    std::exception_ptr error;

    void push(std::optional<TranscriptSegment> item) {
        std::lock_guard lock(mutex);
        if (finished) return;
        items.push_back(std::move(item));
        changed.notify_all();
    }
    void finish(std::exception_ptr failure) {
        std::lock_guard lock(mutex);
        if (finished) return;
        finished = true;
        error = failure;
        changed.notify_all();
    }
    Pulled pull(std::stop_token stop) {
        std::unique_lock lock(mutex);
        changed.wait(lock, stop, [&] { return !items.empty() || finished; });
        if (!items.empty()) {
            auto item = std::move(items.front());
            items.pop_front();
            return Pulled{false, std::move(item)};
        }
        if (finished) {
            if (error) std::rethrow_exception(error);
            return Pulled{true, std::nullopt};
        }
        throw CancellationError();
    }
};

} // namespace

AppleSpeechTranscriber::AppleSpeechTranscriber(icu::Locale locale, std::vector<std::string> contextualStrings,
                                               std::shared_ptr<SpeechRecognitionEngine> engine,
                                               std::shared_ptr<SpeechLocaleReservations> reservations)
    : locale_(std::move(locale)), contextualStrings_(std::move(contextualStrings)), engine_(std::move(engine)),
      reservations_(std::move(reservations)) {}

icu::Locale AppleSpeechTranscriber::locale(std::string_view languageCode) {
    const auto trimmed = trim(languageCode);
    if (isAutomatic(trimmed)) return icu::Locale::getDefault();
    std::string text = trimmed;
    std::replace(text.begin(), text.end(), '_', '-');
    std::vector<std::string> pieces;
    std::size_t at = 0;
    while (at <= text.size()) {
        const auto next = text.find('-', at);
        auto piece = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (!piece.empty()) pieces.push_back(piece);
        if (next == std::string::npos) break;
        at = next + 1;
    }
    std::string identifier;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::string piece = pieces[i];
        if (i == 0) {
            piece = lower(piece);
        } else if (piece.size() == 4) {
            piece = lower(piece);
            piece[0] = char(std::toupper(static_cast<unsigned char>(piece[0])));
        } else {
            std::transform(piece.begin(), piece.end(), piece.begin(),
                           [](unsigned char c) { return char(std::toupper(c)); });
        }
        if (i > 0) identifier += "_";
        identifier += piece;
    }
    return icu::Locale(identifier.c_str());
}

std::optional<icu::Locale> AppleSpeechTranscriber::pickLocale(std::string_view languageCode,
                                                              const std::vector<icu::Locale>& supported,
                                                              const std::vector<icu::Locale>& installed,
                                                              const icu::Locale& current) {
    const auto trimmed = trim(languageCode);
    const bool automatic = isAutomatic(trimmed);
    const icu::Locale requested = automatic ? current : locale(trimmed);
    if (language(requested).empty()) return std::nullopt;
    std::vector<icu::Locale> candidates;
    for (const auto& entry : supported) {
        if (language(entry) == language(requested)) candidates.push_back(entry);
    }
    if (candidates.empty()) return std::nullopt;
    if (automatic) {
        for (const auto& candidate : candidates) {
            if (region(candidate) == region(current)) return current;
        }
    } else if (!region(requested).empty()) {
        for (const auto& candidate : candidates) {
            if (locale(candidate.getName()) == requested) return candidate;
        }
    }
    for (const auto& candidate : candidates) {
        if (std::find(installed.begin(), installed.end(), candidate) != installed.end()) return candidate;
    }
    for (const auto& candidate : candidates) {
        if (candidate == current) return current;
    }
    return candidates.front();
}

std::optional<icu::Locale> AppleSpeechTranscriber::resolveLocale(SpeechRecognitionEngine& engine,
                                                                 std::string_view languageCode) {
    const auto supported = engine.supportedLocales();
    const auto installed = engine.installedLocales();
    return pickLocale(languageCode, supported, installed, icu::Locale::getDefault());
}

bool AppleSpeechTranscriber::supports(SpeechRecognitionEngine& engine, const icu::Locale& locale) {
    return resolveLocale(engine, locale.getName()).has_value();
}

std::int64_t AppleSpeechTranscriber::milliseconds(double seconds) {
    const double value = seconds * 1000;
    if (!std::isfinite(value) || !(value > 0)) return 0;
    const double rounded = std::round(value); // halves away from zero
    if (rounded >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    return std::int64_t(rounded);
}

std::optional<TranscriptSegment> AppleSpeechTranscriber::segment(std::string_view text, double start, double end,
                                                                 AudioChannel channel) {
    const auto trimmed = trim(text);
    if (trimmed.empty()) return std::nullopt;
    const auto startMilliseconds = milliseconds(start);
    const auto endMilliseconds = std::max(milliseconds(end), startMilliseconds);
    return TranscriptSegment::make(startMilliseconds, endMilliseconds, channel, std::nullopt, trimmed);
}

template <typename T>
T AppleSpeechTranscriber::timedStage(const std::string& stage, double seconds,
                                     std::function<T(std::stop_token)> operation, std::stop_token stop) {
    const double startedAt = wallSeconds();
    diagnostics("transcription " + stage + " start");
    try {
        T value = SpeechDeadline::run<T>(seconds, stage, std::move(operation), stop);
        diagnostics("transcription " + stage + " end elapsed=" + shortestDecimal(wallSeconds() - startedAt));
        return value;
    } catch (...) {
        diagnostics("transcription " + stage + " end elapsed=" + shortestDecimal(wallSeconds() - startedAt) +
                    " error=" + currentErrorTypeName());
        throw;
    }
}

std::vector<TranscriptSegment> AppleSpeechTranscriber::transcribe(const std::filesystem::path& audio,
                                                                  AudioChannel channel, const RunContext& context) {
    const std::stop_token stop = context.stopToken();
    throwIfCancelled(stop);
    auto engine = engine_;
    if (!engine->isAvailable()) throw AppleSpeechTranscriberError::unavailable();
    const std::string configured = locale_.getName();

    const auto chosen = timedStage<std::optional<icu::Locale>>(
        "locale", 30,
        [engine, configured](std::stop_token) {
            const auto supported = engine->supportedLocales();
            const auto installed = engine->installedLocales();
            return pickLocale(configured, supported, installed, icu::Locale::getDefault());
        },
        stop);
    if (!chosen) throw AppleSpeechTranscriberError::localeUnsupported(configured);
    const icu::Locale chosenLocale = *chosen;

    // The model check and any installation run inside the process-wide preparation lock.
    reservations_->withPreparedLocale<bool>(
        chosenLocale,
        [this, engine, chosenLocale, configured](std::stop_token inner) {
            using Status = SpeechRecognitionEngine::AssetStatus;
            const auto status = timedStage<Status>(
                "asset-status", 30, [engine, chosenLocale](std::stop_token) { return engine->assetStatus(chosenLocale); },
                inner);
            if (status == Status::unsupported) throw AppleSpeechTranscriberError::localeUnsupported(configured);
            if (status == Status::installed) return true;
            const auto request = timedStage<std::optional<SpeechRecognitionEngine::Installation>>(
                "installation-request", 30,
                [engine, chosenLocale](std::stop_token) { return engine->installationRequest(chosenLocale); }, inner);
            if (request) {
                NetworkRecorder::shared()->recordUnmeasured(NetworkFeature::system, engine->downloadHost(), {},
                                                            std::nullopt, 0);
                timedStage<bool>(
                    "downloadAndInstall", 600,
                    [install = *request](std::stop_token token) {
                        install(token);
                        return true;
                    },
                    inner);
            }
            const auto installed = timedStage<Status>(
                "installed-status", 30,
                [engine, chosenLocale](std::stop_token) { return engine->assetStatus(chosenLocale); }, inner);
            if (installed != Status::installed) throw AppleSpeechTranscriberError::assetsUnavailable();
            return true;
        },
        stop);
    throwIfCancelled(stop);

    if (!contextualStrings_.empty()) engine->setContext(contextualStrings_); // refused: go on without

    const double analysisStarted = wallSeconds();
    diagnostics("transcription analysis start");
    struct EndLine {
        double startedAt;
        ~EndLine() { diagnostics("transcription analysis end elapsed=" + shortestDecimal(wallSeconds() - startedAt)); }
    } endLine{analysisStarted};

    auto feed = std::make_shared<ResultFeed>();
    auto feederStop = std::make_shared<std::stop_source>();
    std::thread feeder([engine, feed, audio, chosenLocale, channel, token = feederStop->get_token()] {
        try {
            engine->analyze(
                audio, chosenLocale,
                [&](const SpeechRecognitionEngine::Result& result) {
                    feed->push(segment(result.text, result.start, result.end, channel));
                },
                token);
            feed->finish(nullptr);
        } catch (...) {
            feed->finish(std::current_exception());
        }
    });
    // On any failure the analysis is told to stop and left to wind down on its own.
    auto abandon = [&] {
        feederStop->request_stop();
        feeder.detach();
    };
    std::stop_callback onCallerStop(stop, [feederStop] { feederStop->request_stop(); });

    std::vector<TranscriptSegment> lines;
    try {
        while (true) {
            const auto pulled = SpeechDeadline::runAwake<Pulled>(
                analysisStallSeconds, "analysis-stall", 5, SpeechDeadlineTicker::live(),
                [feed](std::stop_token token) { return feed->pull(token); }, stop);
            if (pulled.ended) break;
            if (pulled.segment) lines.push_back(*pulled.segment);
            throwIfCancelled(stop);
        }
    } catch (...) {
        abandon();
        throw;
    }
    feeder.join();
    std::stable_sort(lines.begin(), lines.end(), [](const TranscriptSegment& a, const TranscriptSegment& b) {
        return a.startMilliseconds < b.startMilliseconds;
    });
    return lines;
}

} // namespace lumivane
