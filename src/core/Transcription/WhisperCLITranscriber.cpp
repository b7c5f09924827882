#include "core/Transcription/WhisperCLITranscriber.h"

#include "core/Processing/ProcessingDiagnostics.h"
#include "core/Transcription/ProcessRunner.h"
#include "core/Transcription/SpeechActivityAudio.h"
#include "core/Transcription/TranscriptHallucinations.h"
#include "core/Transcription/WhisperCLICapabilities.h"
#include "core/Transcription/WhisperCLIError.h"
#include "core/Transcription/WhisperJSONParser.h"
#include "core/base/AtomicFile.h"
#include "core/base/PrivateTemporaryFolder.h"
#include "core/base/Uuid.h"
#include "core/concurrency/Cancellation.h"
#include "core/text/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivane {

namespace {
std::filesystem::path standardized(const std::filesystem::path& path) {
    std::error_code ignored;
    const auto absolute = path.is_absolute() ? path : std::filesystem::absolute(path, ignored);
    return absolute.lexically_normal();
}

bool isFile(const std::filesystem::path& path) {
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string channelName(AudioChannel channel) { return std::string(rawValue(channel)); }

void removeQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}
} // namespace

WhisperCLIConfiguration::WhisperCLIConfiguration(std::filesystem::path executable_, std::filesystem::path model_,
                                                 std::string language_, double timeoutSeconds_,
                                                 std::optional<std::string> vocabularyHint_, SpeechActivityGate gate_)
    : executable(standardized(executable_)), model(standardized(model_)), language(std::move(language_)),
      timeoutSeconds(timeoutSeconds_), vocabularyHint(std::move(vocabularyHint_)), gate(gate_) {}

std::optional<std::string> WhisperCLITranscriber::trimmedVocabularyHint() const {
    if (!configuration_.vocabularyHint) return std::nullopt;
    auto hint = text::trimmed(*configuration_.vocabularyHint);
    if (hint.empty()) return std::nullopt;
    return hint;
}

void WhisperCLITranscriber::validateInputs(const std::filesystem::path& audio) const {
    const double timeout = configuration_.timeoutSeconds;
    if (!(timeout > 0) || !std::isfinite(timeout)) throw WhisperCLIError::invalidTimeout(timeout);
    if (!isFile(configuration_.executable) || ::access(configuration_.executable.c_str(), X_OK) != 0)
        throw WhisperCLIError::executableNotFound(configuration_.executable);
    if (!std::filesystem::exists(configuration_.model)) throw WhisperCLIError::modelNotFound(configuration_.model);
    if (!std::filesystem::exists(audio)) throw WhisperCLIError::audioNotFound(audio);
}

int WhisperCLITranscriber::estimatedPromptTokens(std::string_view prompt) {
    long total = 0;
    for (const auto& piece : text::splitOnWhitespace(prompt)) {
        // Count by user-perceived characters; a character counts as a letter or number by its first scalar.
        const auto chars = text::toUtf32(piece);
        const long all = static_cast<long>(text::graphemeCount(piece));
        long letters = 0;
        // Graphemes that are letters or numbers: count base scalars that are, skipping combining marks.
        for (char32_t c : chars)
            if (text::isLetterOrNumber(c)) ++letters;
        letters = std::min(letters, all);
        long tokens = (letters + 3) / 4;
        if (letters > 0) tokens = std::max(tokens, 1L);
        total += tokens + (all - letters);
    }
    return static_cast<int>(std::clamp(total, 1L, 223L));
}

std::vector<std::string> WhisperCLITranscriber::decodingArguments(const std::set<std::string>& capabilities,
                                                                  const std::optional<std::string>& hint) {
    std::vector<std::string> arguments;
    const auto has = [&](const char* option) { return capabilities.count(option) > 0; };
    if (has("--suppress-nst")) arguments.push_back("--suppress-nst");
    if (has("--no-speech-thold")) arguments.insert(arguments.end(), {"--no-speech-thold", "0.5"});
    if (has("--entropy-thold")) arguments.insert(arguments.end(), {"--entropy-thold", "2.6"});
    if (has("--logprob-thold")) arguments.insert(arguments.end(), {"--logprob-thold", "-1.0"});
    if (has("--max-context") && !hint) {
        arguments.insert(arguments.end(), {"--max-context", "0"});
        return arguments;
    }
    if (has("--max-context") && has("--carry-initial-prompt") && hint)
        arguments.insert(arguments.end(),
                         {"--carry-initial-prompt", "--max-context", std::to_string(estimatedPromptTokens(*hint) + 1)});
    if (hint) arguments.insert(arguments.end(), {"--prompt", *hint});
    return arguments;
}

bool WhisperCLITranscriber::shouldRetryWithoutGPU(std::string_view diagnostics) {
    const auto text = text::lowercased(diagnostics);
    if (text::contains(text, "ggml_metal_buffer_init") && text::contains(text, "failed to allocate buffer")) return true;
    // whisper.cpp on Linux: a CUDA or Vulkan backend that cannot allocate its buffers.
    const bool gpuBackend = text::contains(text, "cuda") || text::contains(text, "vulkan");
    const bool allocationFailed = text::contains(text, "failed to allocate") || text::contains(text, "out of memory") ||
                                  text::contains(text, "memory allocation of size");
    return gpuBackend && allocationFailed;
}

TranscriptSegment WhisperCLITranscriber::shifted(const TranscriptSegment& segment, const Excerpt& excerpt) {
    if (excerpt.offsetMilliseconds == 0 && !excerpt.endMilliseconds) return segment;
    auto moved = segment;
    const int64_t start = excerpt.offsetMilliseconds + segment.startMilliseconds;
    const int64_t end = excerpt.offsetMilliseconds + segment.endMilliseconds;
    if (excerpt.endMilliseconds) {
        const int64_t clampedEnd = std::min(*excerpt.endMilliseconds, end);
        moved.startMilliseconds = std::min(start, clampedEnd);
        moved.endMilliseconds = std::max(moved.startMilliseconds, clampedEnd);
    } else {
        moved.startMilliseconds = start;
        moved.endMilliseconds = std::max(start, end);
    }
    moved.text = text::trimmed(segment.text);
    return moved;
}

WhisperCLITranscriber::RunResult WhisperCLITranscriber::runWhisper(
    const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& inputs,
    const std::set<std::string>& capabilities, bool disableGPU, std::stop_token stop) const {
    std::vector<std::string> arguments = {"-m", configuration_.model.string(), "-l", configuration_.language, "-oj"};
    if (disableGPU) arguments.push_back("--no-gpu");
    for (const auto& [audio, outputBase] : inputs) {
        arguments.insert(arguments.end(), {"-f", standardized(audio).string(), "-of", outputBase.string()});
    }
    for (auto& argument : decodingArguments(capabilities, trimmedVocabularyHint())) arguments.push_back(std::move(argument));

    BoundedDiagnosticCollector collector(16384);
    const ChildProcessLaunch launch{configuration_.executable, std::move(arguments), -1, collector.writeDescriptor()};
    try {
        const int32_t status = ProcessRunner::run(launch, configuration_.timeoutSeconds, stop);
        collector.finish();
        return {status, collector.text()};
    } catch (...) {
        collector.finish();
        throw;
    }
}

std::vector<TranscriptSegment> WhisperCLITranscriber::transcribeExcerpts(const std::vector<Excerpt>& excerpts,
                                                                         AudioChannel channel,
                                                                         const std::set<std::string>& capabilities,
                                                                         const std::filesystem::path& workFolder,
                                                                         std::stop_token stop) const {
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> inputs;
    std::vector<std::filesystem::path> outputs;
    for (const auto& excerpt : excerpts) {
        const auto base = workFolder / ("lumivane-whisper-" + Uuid::random().uuidString());
        inputs.emplace_back(excerpt.audio, base);
        outputs.push_back(std::filesystem::path(base.string() + ".json"));
    }
    struct OutputRemover {
        const std::vector<std::filesystem::path>& files;
        ~OutputRemover() {
            for (const auto& file : files) removeQuietly(file);
        }
    } remover{outputs};

    auto result = runWhisper(inputs, capabilities, false, stop);
    if (result.status != 0) {
        if (!shouldRetryWithoutGPU(result.diagnostics)) throw WhisperCLIError::processFailed(result.status, result.diagnostics);
        ProcessingDiagnostics::send("whisper retry without GPU");
        for (const auto& file : outputs) removeQuietly(file);
        result = runWhisper(inputs, capabilities, true, stop);
        if (result.status != 0) throw WhisperCLIError::processFailed(result.status, result.diagnostics);
    }

    std::vector<TranscriptSegment> segments;
    for (std::size_t i = 0; i < excerpts.size(); ++i) {
        const auto contents = readRegularFile(outputs[i]);
        if (!contents) throw WhisperCLIError::missingOutput(outputs[i]);
        for (const auto& segment : WhisperJSONParser::parse(*contents, channel))
            segments.push_back(shifted(segment, excerpts[i]));
    }
    return segments;
}

std::vector<TranscriptSegment> WhisperCLITranscriber::transcribe(const std::filesystem::path& audio,
                                                                 AudioChannel channel, const RunContext& context) {
    const std::stop_token stop = context.stopToken();
    validateInputs(audio);
    throwIfCancelled(stop);
    const auto capabilities =
        WhisperCLICapabilities::of(configuration_.executable, std::min(configuration_.timeoutSeconds, 10.0), stop);
    throwIfCancelled(stop);

    std::optional<SpeechActivityAudio::Levels> levels;
    try {
        levels = SpeechActivityAudio::levels(audio);
    } catch (...) {
        levels.reset(); // an unmeasurable file is transcribed whole
    }
    const auto plan = levels ? configuration_.gate.plan(levels->levels) : SpeechActivityGate::Plan::whole();
    if (plan.isSilent()) {
        ProcessingDiagnostics::send("whisper gate channel=" + channelName(channel) + " plan=silent");
        return {};
    }

    // Region files and the tool's output live in one private folder per call, removed on every way out.
    PrivateTemporaryFolder work("whisper-");
    std::vector<TranscriptSegment> segments;
    if (plan.isWhole()) {
        segments = transcribeExcerpts({Excerpt{audio, 0, std::nullopt}}, channel, capabilities, work.path(), stop);
    } else {
        std::vector<Excerpt> excerpts;
        int64_t speechMilliseconds = 0;
        const auto& regions = plan.regions();
        for (std::size_t i = 0; i < regions.size(); ++i) {
            const int64_t startSample = levels->sample(regions[i].lower);
            const int64_t endSample = levels->sample(regions[i].upper);
            if (startSample >= endSample) continue;
            char name[32];
            std::snprintf(name, sizeof name, "%05zu.wav", i);
            const auto file = work.path() / name;
            SpeechActivityAudio::writeExcerpt(audio, {startSample, endSample}, file);
            const int64_t offset = levels->milliseconds(startSample);
            const int64_t end = levels->milliseconds(endSample);
            speechMilliseconds += end - offset;
            excerpts.push_back(Excerpt{file, offset, end});
        }
        ProcessingDiagnostics::send("whisper gate channel=" + channelName(channel) + " plan=regions count=" +
                                    std::to_string(excerpts.size()) + " speech=" + std::to_string(speechMilliseconds / 1000) +
                                    "s of " + std::to_string(levels->milliseconds(levels->length) / 1000) + "s");
        for (std::size_t first = 0; first < excerpts.size(); first += batchSize) {
            throwIfCancelled(stop);
            const std::vector<Excerpt> batch(excerpts.begin() + static_cast<std::ptrdiff_t>(first),
                                             excerpts.begin() + static_cast<std::ptrdiff_t>(std::min(first + batchSize, excerpts.size())));
            for (auto& segment : transcribeExcerpts(batch, channel, capabilities, work.path(), stop))
                segments.push_back(std::move(segment));
        }
    }
    return TranscriptHallucinations::clean(segments, trimmedVocabularyHint());
}

} // namespace lumivane
