#include "core/Gemma/GemmaNoteProvider.h"
#include "core/OnDeviceNotes/OnDeviceNoteWriter.h"
#include "core/Processing/MeetingProcessingPipeline.h"
#include "core/Processing/ProcessingDiagnostics.h"
#include "core/concurrency/SystemClock.h"

namespace lumivane {

namespace {

// One on-device writer per call, in the on-device notes' current style, sized to the model's window.
OnDeviceNoteWriter systemWriter(const std::optional<std::string>& profile, const std::optional<std::string>& noteLanguage,
                                const std::vector<RawNote>& rawNotes, const std::optional<MeetingTemplate>& meetingTemplate) {
    OnDeviceNoteWriter::Settings settings;
    settings.profile = profile;
    settings.noteLanguage = noteLanguage;
    settings.rawNotes = rawNotes;
    settings.noteTemplate = meetingTemplate;
    settings.style = OnDeviceNoteDefaults::style();
    return OnDeviceNoteWriter(std::move(settings));
}

OnDeviceNoteWriter::Progress counted(const NoteProgress& progress) {
    if (!progress) return {};
    return [progress](std::int64_t done, std::int64_t total) {
        progress(static_cast<int>(done), static_cast<int>(total));
    };
}

std::optional<OnDeviceNoteResult> systemWrite(const MeetingMetadata& meeting, const TranscriptDocument& transcript,
                                              const std::vector<RawNote>& rawNotes,
                                              const std::optional<std::string>& profile,
                                              const std::optional<std::string>& noteLanguage,
                                              const std::optional<MeetingTemplate>& meetingTemplate,
                                              const StoredNoteChunks* stored, const NoteProgress& progress,
                                              const RunContext& context) {
    if (!OnDeviceNoteWriter::isAvailable()) return std::nullopt;
    const auto writer = systemWriter(profile, noteLanguage, rawNotes, meetingTemplate);
    const auto precomputed = stored ? writer.precomputed(*stored, transcript) : std::vector<PrecomputedNoteChunk>();
    return writer.write(meeting, transcript, precomputed, counted(progress), context);
}

// The local model's note, or nothing when the next writer is to be used.
std::optional<OnDeviceNoteResult> localFirst(const GemmaProviderSource& provider, const MeetingMetadata& meeting,
                                             const TranscriptDocument& transcript, const std::vector<RawNote>& rawNotes,
                                             const std::optional<std::string>& profile,
                                             const std::optional<std::string>& noteLanguage,
                                             const std::optional<MeetingTemplate>& meetingTemplate,
                                             const NoteProgress& progress, const RunContext& context) {
    const GemmaNoteRequest request{meeting, transcript, rawNotes, profile, noteLanguage, meetingTemplate};
    return OnDeviceGemma::attempt(provider ? provider() : nullptr, request, progress, context);
}

} // namespace

NoteGenerator MeetingProcessingPipeline::systemNoteGenerator() {
    return [](const MeetingMetadata& meeting, const TranscriptDocument& transcript, const std::vector<RawNote>& rawNotes,
              const std::optional<std::string>& profile, const std::optional<std::string>& noteLanguage,
              const NoteProgress& progress, const RunContext& context) {
        return systemWrite(meeting, transcript, rawNotes, profile, noteLanguage, std::nullopt, nullptr, progress, context);
    };
}

TemplatedNoteGenerator MeetingProcessingPipeline::systemTemplatedNoteGenerator() {
    return [](const MeetingMetadata& meeting, const TranscriptDocument& transcript, const std::vector<RawNote>& rawNotes,
              const std::optional<std::string>& profile, const std::optional<std::string>& noteLanguage,
              const MeetingTemplate& meetingTemplate, const NoteProgress& progress, const RunContext& context) {
        return systemWrite(meeting, transcript, rawNotes, profile, noteLanguage, meetingTemplate, nullptr, progress,
                           context);
    };
}

CachedNoteGenerator MeetingProcessingPipeline::systemCachedNoteGenerator() {
    return [](const MeetingMetadata& meeting, const TranscriptDocument& transcript, const std::vector<RawNote>& rawNotes,
              const std::optional<std::string>& profile, const std::optional<std::string>& noteLanguage,
              const StoredNoteChunks& stored, const NoteProgress& progress, const RunContext& context) {
        return systemWrite(meeting, transcript, rawNotes, profile, noteLanguage, std::nullopt, &stored, progress, context);
    };
}

NoteGenerator MeetingProcessingPipeline::onDeviceNoteGenerator() { return gemmaFirst(systemNoteGenerator()); }

TemplatedNoteGenerator MeetingProcessingPipeline::onDeviceTemplatedNoteGenerator() {
    return gemmaFirst(systemTemplatedNoteGenerator());
}

CachedNoteGenerator MeetingProcessingPipeline::onDeviceCachedNoteGenerator() {
    return gemmaFirst(systemCachedNoteGenerator());
}

MergeAhead MeetingProcessingPipeline::onDeviceMergeAhead() {
    return [](const MeetingMetadata& meeting, const TranscriptDocument& transcript, const std::vector<RawNote>& rawNotes,
              const std::optional<std::string>& profile, const std::optional<std::string>& noteLanguage,
              const std::optional<StoredNoteChunks>& stored, const std::function<bool()>& shouldStop,
              const RunContext& context) {
        if (!OnDeviceNoteWriter::isAvailable()) return;
        const auto writer = systemWriter(profile, noteLanguage, rawNotes, std::nullopt);
        const auto precomputed = stored ? writer.precomputed(*stored, transcript) : std::vector<PrecomputedNoteChunk>();
        const auto merges = writer.mergeAhead(meeting, transcript, precomputed, shouldStop, context);
        ProcessingDiagnostics::send("Merged ahead while naming speakers: merges=" + std::to_string(merges));
    };
}

TitleGenerator MeetingProcessingPipeline::onDeviceTitleGenerator() {
    return [](const std::string& text, const std::optional<std::string>& noteLanguage,
              std::stop_token stop) -> std::optional<std::string> {
        if (!OnDeviceNoteWriter::isAvailable()) return std::nullopt;
        return OnDeviceNoteWriter::generateTitle(text, noteLanguage, RunContext(SystemClock::shared(), std::move(stop)));
    };
}

GemmaProviderSource MeetingProcessingPipeline::installedGemmaProvider() {
    return [] { return OnDeviceGemma::provider(); };
}

NoteGenerator MeetingProcessingPipeline::gemmaFirst(NoteGenerator next, GemmaProviderSource provider) {
    return [next = std::move(next), provider = std::move(provider)](
               const MeetingMetadata& meeting, const TranscriptDocument& transcript, const std::vector<RawNote>& rawNotes,
               const std::optional<std::string>& profile, const std::optional<std::string>& noteLanguage,
               const NoteProgress& progress, const RunContext& context) -> std::optional<OnDeviceNoteResult> {
        if (auto note = localFirst(provider, meeting, transcript, rawNotes, profile, noteLanguage, std::nullopt, progress,
                                   context))
            return note;
        if (!next) return std::nullopt;
        return next(meeting, transcript, rawNotes, profile, noteLanguage, progress, context);
    };
}

TemplatedNoteGenerator MeetingProcessingPipeline::gemmaFirst(TemplatedNoteGenerator next, GemmaProviderSource provider) {
    return [next = std::move(next), provider = std::move(provider)](
               const MeetingMetadata& meeting, const TranscriptDocument& transcript, const std::vector<RawNote>& rawNotes,
               const std::optional<std::string>& profile, const std::optional<std::string>& noteLanguage,
               const MeetingTemplate& meetingTemplate, const NoteProgress& progress,
               const RunContext& context) -> std::optional<OnDeviceNoteResult> {
        if (auto note = localFirst(provider, meeting, transcript, rawNotes, profile, noteLanguage, meetingTemplate,
                                   progress, context))
            return note;
        if (!next) return std::nullopt;
        return next(meeting, transcript, rawNotes, profile, noteLanguage, meetingTemplate, progress, context);
    };
}

CachedNoteGenerator MeetingProcessingPipeline::gemmaFirst(CachedNoteGenerator next, GemmaProviderSource provider) {
    return [next = std::move(next), provider = std::move(provider)](
               const MeetingMetadata& meeting, const TranscriptDocument& transcript, const std::vector<RawNote>& rawNotes,
               const std::optional<std::string>& profile, const std::optional<std::string>& noteLanguage,
               const StoredNoteChunks& stored, const NoteProgress& progress,
               const RunContext& context) -> std::optional<OnDeviceNoteResult> {
        if (auto note = localFirst(provider, meeting, transcript, rawNotes, profile, noteLanguage, std::nullopt, progress,
                                   context))
            return note;
        if (!next) return std::nullopt;
        return next(meeting, transcript, rawNotes, profile, noteLanguage, stored, progress, context);
    };
}

} // namespace lumivane
