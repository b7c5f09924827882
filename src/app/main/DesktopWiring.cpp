#include "app/main/DesktopWiring.h"

#include "app/Processing/DesktopMeetingProcessor.h"
#include "app/main/SoundServerConnection.h"
#include "capture/CallAudioPermission.h"
#include "capture/NativeCaptureSessionController.h"
#include "core/Gemma/GemmaCatalog.h"
#include "core/Gemma/GemmaDownloads.h"
#include "core/Gemma/LvLlmEngine.h"
#include "core/NetworkLog/HttpClient.h"
#include "core/NetworkLog/NetworkRecorder.h"
#include "platform/speech/SystemSpeechRecognitionEngine.h"
#include "processor/NoteProgress/NoteProgressTracker.h"
#include "processor/NoteProgress/WritingEstimate.h"
#include "storage/MeetingDatabase.h"

namespace lumivane {

namespace {

// The model's diagnostics lines go where the application's own go.
class ForwardingDiagnosticsLog final : public DiagnosticsLog {
public:
    explicit ForwardingDiagnosticsLog(std::function<void(const std::string&, const std::string&)> log)
        : log_(std::move(log)) {}
    void append(const std::string& line, const std::string& category) override {
        if (log_)
            log_(line, category);
    }

private:
    std::function<void(const std::string&, const std::string&)> log_;
};

} // namespace

DesktopWiring::DesktopWiring(Options options) : options_(std::move(options)) {
    audio_ = std::make_shared<SoundServerConnection>();
    auto* defaults = options_.defaults;
    callAudio_ =
        CallAudioPermission::makeSystem({[defaults](const std::string& key) { return defaults->string(key); },
                                         [defaults](const std::string& key, const std::string& value) {
                                             defaults->setString(key, value);
                                         }},
                                        audio_);
}

DesktopWiring::~DesktopWiring() {
    // The local model's provider refers to the runtime about to go.
    if (localModel_ && OnDeviceGemma::provider() == localModel_->provider())
        OnDeviceGemma::setProvider(nullptr);
}

DesktopAppServices DesktopWiring::services() {
    DesktopAppServices services;
    services.defaults = options_.defaults;
    services.main = options_.main;
    services.clock = options_.clock;
    services.log = options_.log;
    services.makeModel = [this] {
        return makeModel();
    };
    services.installLocalModelWriter = [this] {
        installLocalModelWriter();
    };
    services.operations.startInstantly = [this] {
        if (auto made = model())
            made->startInstantly(InstantStart::plain());
    };
    services.operations.stopRecording = [this] {
        if (auto made = model(); made && made->recordingOperations.stopRecording)
            made->recordingOperations.stopRecording();
    };
    return services;
}

void DesktopWiring::installLocalModelWriter() {
    // Only the user's own download is ever opened; nothing is fetched unless the user asks for it.
    GemmaRuntime::Setup setup;
    setup.folder = GemmaRuntime::standardFolder();
    setup.model = GemmaCatalog::offeredModel();
    setup.transport = std::make_shared<GemmaURLSessionTransport>(std::make_shared<SystemHttpClient>(),
                                                                 NetworkRecorder::shared());
    setup.engineBuiltIn = LvLlmEngine::isBuiltIn();
    setup.loader = LvLlmEngine::loader();
    // The runtime reads the note length from the application's settings, which outlive it.
    setup.defaults = std::shared_ptr<UserDefaults>(options_.defaults, [](UserDefaults*) {});
    setup.clock = options_.clock;
    localModel_ = std::make_shared<GemmaRuntime>(std::move(setup));
    if (localModel_->isOffered())
        OnDeviceGemma::setProvider(localModel_->provider());
}

std::shared_ptr<LumivaneAppModel> DesktopWiring::makeModel() {
    AppModelServices services;
    services.main = options_.main;
    services.defaults = options_.defaults;
    services.clock = options_.clock;
    services.isTestProcess = options_.isTestProcess;
    services.capabilities = PlatformCapabilities::current(options_.pocketSphinxModels);
    services.libraryChanges = options_.libraryChanges;
    services.makeBusyMarker = options_.makeBusyMarker;
    services.diagnostics = std::make_shared<ForwardingDiagnosticsLog>(options_.log);
    services.captureController = std::make_shared<NativeCaptureSessionController>(
        audio_, callAudio_, [log = options_.log](const std::string& line) {
            if (log)
                log(line, "recording");
        });
    // PocketSphinx with its installed English models is this computer's transcriber.
    services.transcriptionPreferences->isConfigured = services.capabilities.systemTranscriberAvailable;
    Clock* clock = options_.clock;
    services.noteProgress = std::make_shared<NoteProgressTracker>(
        WritingEstimateStore(*options_.defaults), [clock] { return clock->now(); },
        [log = options_.log](const std::string& line) {
            if (log)
                log(line, "note-writing");
        });

    // The processor keeps its own connection to the library's index, beside the model's.
    DesktopMeetingProcessorSetup processing;
    try {
        processing.database = std::make_shared<MeetingDatabase>(MeetingDatabase::defaultDatabaseURL());
    } catch (const std::exception& error) {
        if (options_.log)
            options_.log(std::string("meeting index unavailable to processing: ") + error.what(),
                         "transcription");
    }
    SystemSpeechRecognitionEngine::Options recogniser;
    recogniser.modelRoot = options_.pocketSphinxModels;
    processing.speechEngine = std::make_shared<SystemSpeechRecognitionEngine>(recogniser);
    processing.diagnosticsLog = options_.log;
    processor_ = makeDesktopMeetingProcessor(std::move(processing));
    services.meetingProcessor = processor_;

    auto made = LumivaneAppModel::make({}, std::move(services));
    model_ = made;

    auto audio = audio_;
    made->microphoneAuthorized = [audio] {
        return NativeCaptureSessionController::microphoneIsAvailable(*audio);
    };
    made->canRecordCalls = [permission = callAudio_] {
        return permission->canRecordCalls();
    };
    made->transcriptionIsConfigured = [preferences = made->transcriptionPreferences] {
        return preferences->isConfigured;
    };
    return made;
}

} // namespace lumivane
