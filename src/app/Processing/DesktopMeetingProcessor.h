#pragma once

#include "core/Processing/MeetingProcessingPipeline.h"

#include <functional>
#include <memory>
#include <string>

namespace lumivane {

class LocalMeetingProcessor;
class MeetingDatabase;
class NetworkRecorder;
class ProcessActivity;
class SpeechRecognitionEngine;
class SteadyLevelRegistry;
class Trash;

// What the application gives the one meeting processor it runs; everything else is the processor's
// own default (logind activity, freedesktop Trash, the process's network log).
struct DesktopMeetingProcessorSetup {
    // The library's index; none when the model has no index open.
    std::shared_ptr<MeetingDatabase> database;
    // The on-device recogniser; none or unavailable leaves transcription to the whisper tool.
    std::shared_ptr<SpeechRecognitionEngine> speechEngine;
    // One line of the diagnostics log, by category.
    std::function<void(const std::string& line, const std::string& category)> diagnosticsLog;
    // The local model asked first by every note writer; the one installed at start-up by default.
    GemmaProviderSource localModel = MeetingProcessingPipeline::installedGemmaProvider();
    // Which microphone files need a levelled copy; the process's registry by default.
    SteadyLevelRegistry* steadyLevel = nullptr;
    std::shared_ptr<ProcessActivity> activity;
    std::shared_ptr<Trash> trash;
    std::shared_ptr<NetworkRecorder> networkRecorder;
};

// The application's meeting processor. Its writers: every note writer asks the downloaded local model first
// and then this computer's on-device model (plain, shaped by a template, or resuming stored chunk notes);
// drafted chunk notes are merged ahead while speakers are named; titles come from the on-device model. When
// neither model writes, the pipeline falls back to the offline extractive note.
std::shared_ptr<LocalMeetingProcessor> makeDesktopMeetingProcessor(DesktopMeetingProcessorSetup setup);

} // namespace lumivane
