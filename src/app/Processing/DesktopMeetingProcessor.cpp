#include "app/Processing/DesktopMeetingProcessor.h"

#include "audio/SteadyLevel.h"
#include "processor/LocalMeetingProcessor.h"

namespace lumivane {

std::shared_ptr<LocalMeetingProcessor> makeDesktopMeetingProcessor(DesktopMeetingProcessorSetup setup) {
    using Pipeline = MeetingProcessingPipeline;
    LocalMeetingProcessor::Dependencies made;
    made.database = std::move(setup.database);
    made.noteGenerator = Pipeline::gemmaFirst(Pipeline::systemNoteGenerator(), setup.localModel);
    made.cachedNoteGenerator = Pipeline::gemmaFirst(Pipeline::systemCachedNoteGenerator(), setup.localModel);
    made.templatedNoteGenerator = [templated =
                                       Pipeline::gemmaFirst(Pipeline::systemTemplatedNoteGenerator(),
                                                            setup.localModel)](const MeetingTemplate& shape) {
        return NoteGenerator([templated, shape](const MeetingMetadata& meeting,
                                                const TranscriptDocument& transcript,
                                                const std::vector<RawNote>& rawNotes,
                                                const std::optional<std::string>& profile,
                                                const std::optional<std::string>& noteLanguage,
                                                const NoteProgress& progress, const RunContext& context) {
            return templated(meeting, transcript, rawNotes, profile, noteLanguage, shape, progress, context);
        });
    };
    made.titleGenerator = Pipeline::onDeviceTitleGenerator();
    made.mergeAhead = Pipeline::onDeviceMergeAhead();
    made.steadyLevel = setup.steadyLevel ? setup.steadyLevel : &SteadyLevelRegistry::shared();
    made.speechEngine = std::move(setup.speechEngine);
    made.activity = std::move(setup.activity);
    made.trash = std::move(setup.trash);
    made.networkRecorder = std::move(setup.networkRecorder);
    made.diagnosticsLog = std::move(setup.diagnosticsLog);
    return std::make_shared<LocalMeetingProcessor>(std::move(made));
}

} // namespace lumivane
