#pragma once

#include "app/LumivaneApp/LumivaneDesktopApp.h"
#include "app/Model/LumivaneAppModel.h"
#include "core/Gemma/GemmaRuntime.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace lumivane {

class AudioSystem;
class CallAudioPermission;
class LocalMeetingProcessor;

// What the running application is made of beyond its windows: the model's neighbours on this computer
// (the capture on the sound server, PocketSphinx transcription, the diagnostics log, the note progress
// tracker), the meeting processor and the local model as the first note writer, and the menus' recording
// commands. `lumivane` builds one in main(); the end-to-end test builds the same one in its own process.
class DesktopWiring {
public:
    struct Options {
        UserDefaults* defaults = nullptr;
        MainExecutor* main = nullptr;
        Clock* clock = nullptr;
        // One line of the diagnostics log, by category.
        std::function<void(const std::string& line, const std::string& category)> log;
        std::filesystem::path pocketSphinxModels = "/usr/share/pocketsphinx/model";
        // A test run: no busy marker, no people stores, no earlier setups adopted.
        bool isTestProcess = false;
        std::function<std::unique_ptr<BusyMarker>()> makeBusyMarker;
        std::shared_ptr<LibraryChangeChannel> libraryChanges;
    };

    explicit DesktopWiring(Options options);
    ~DesktopWiring();
    DesktopWiring(const DesktopWiring&) = delete;
    DesktopWiring& operator=(const DesktopWiring&) = delete;

    // The application's services with the model, the local model writer and the recording commands
    // filled in; the caller adds what only the executable knows (login item, links, network log).
    DesktopAppServices services();

    // The model, once the application made it.
    std::shared_ptr<LumivaneAppModel> model() const { return model_.lock(); }
    // The meeting processor handed to the model when it is made.
    const std::shared_ptr<LocalMeetingProcessor>& processor() const { return processor_; }

private:
    std::shared_ptr<LumivaneAppModel> makeModel();
    void installLocalModelWriter();

    Options options_;
    std::shared_ptr<AudioSystem> audio_;
    std::shared_ptr<CallAudioPermission> callAudio_;
    std::shared_ptr<GemmaRuntime> localModel_;
    std::shared_ptr<LocalMeetingProcessor> processor_;
    std::weak_ptr<LumivaneAppModel> model_;
};

} // namespace lumivane
