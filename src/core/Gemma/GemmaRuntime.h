#pragma once

#include "core/Gemma/GemmaDownloads.h"
#include "core/Gemma/GemmaModelSlot.h"
#include "core/Gemma/GemmaNoteProvider.h"
#include "core/Gemma/GemmaWarmSession.h"
#include "platform/defaults/UserDefaults.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace lumivane {

// The local model of this process: which file this computer is offered and where it lives, the
// downloader, the model slot and the note provider around that one file. Immutable once built.
class GemmaRuntime {
public:
    // "Detailed notes" of the on-device writers: true gives the detailed length.
    static constexpr const char* detailedKey = "enhancement.detailedOnDeviceNotes";

    struct Setup {
        std::filesystem::path folder;
        GemmaModelPin model;
        std::shared_ptr<GemmaRangeTransport> transport;
        bool engineBuiltIn = false;
        GemmaModelSlot::Loader loader;
        std::shared_ptr<UserDefaults> defaults;
        // Memory probe of the slot; GemmaSystem::availableMemoryBytes when empty.
        std::optional<GemmaModelSlot::MemoryProbe> availableMemory;
        std::optional<GemmaDevice> device;
        // Free space of the folder's volume; GemmaSystem::freeDiskBytes when empty.
        std::function<std::uint64_t()> freeBytes;
        // The title prompt of a written note and the cleaning of the model's title (the cloud
        // writers' title rules); without them no title is asked for.
        std::function<std::optional<std::string>(const std::string&)> titleRequest;
        std::function<std::string(const std::string&)> sanitizeTitle;
        Clock* clock = nullptr;  // the system clock when empty
    };

    explicit GemmaRuntime(Setup setup);

    // $XDG_DATA_HOME/lumivane/models/llm.
    static std::filesystem::path standardFolder();

    const GemmaModelPin& model() const { return model_; }
    const std::filesystem::path& folder() const { return folder_; }
    const std::shared_ptr<GemmaDownloads>& downloads() const { return downloads_; }
    const std::shared_ptr<GemmaModelSlot>& slot() const { return slot_; }
    const std::shared_ptr<GemmaNoteProvider>& provider() const { return provider_; }
    bool isOffered() const { return isOffered_; }
    const GemmaDevice& device() const { return device_; }
    // The note length chosen now.
    GemmaNoteLength length() const;
    static GemmaNoteLength lengthFrom(const UserDefaults* defaults);

    // The warm feed of a meeting whose live transcription starts, or nothing when the model is not
    // offered, its file is missing or the slot refuses (the refusal is noted in the slot).
    std::unique_ptr<GemmaWarmFeed> startWarmFeed(const MeetingMetadata& meeting, std::function<bool()> batterySaver = {},
                                                 std::function<void(const GemmaWarmSession::Fed&)> observe = {},
                                                 std::int64_t cores = GemmaSystem::activeProcessorCount()) const;

private:
    GemmaModelPin model_;
    std::filesystem::path folder_;
    std::shared_ptr<GemmaDownloads> downloads_;
    std::shared_ptr<GemmaModelSlot> slot_;
    std::shared_ptr<GemmaNoteProvider> provider_;
    bool isOffered_ = false;
    std::shared_ptr<UserDefaults> defaults_;
    GemmaDevice device_;
};

} // namespace lumivane
