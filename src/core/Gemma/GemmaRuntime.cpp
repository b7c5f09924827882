#include "core/Gemma/GemmaRuntime.h"

#include "core/concurrency/SystemClock.h"

#include <algorithm>
#include <cstdlib>

namespace lumivane {

GemmaRuntime::GemmaRuntime(Setup setup)
    : model_(std::move(setup.model)), folder_(std::move(setup.folder)), defaults_(std::move(setup.defaults)) {
    device_ = setup.device ? *setup.device : GemmaOffer::thisDevice(setup.engineBuiltIn);
    isOffered_ = GemmaOffer::offered(model_, device_);
    Clock& clock = setup.clock != nullptr ? *setup.clock : static_cast<Clock&>(SystemClock::shared());
    auto freeBytes = setup.freeBytes;
    if (!freeBytes) {
        freeBytes = [folder = folder_] { return GemmaSystem::freeDiskBytes(folder); };
    }
    downloads_ = std::make_shared<GemmaDownloads>(folder_, model_, std::move(setup.transport), std::move(freeBytes), clock);
    auto probe = setup.availableMemory ? *setup.availableMemory
                                       : GemmaModelSlot::MemoryProbe([] { return GemmaSystem::availableMemoryBytes(); });
    std::weak_ptr<GemmaDownloads> downloads = downloads_;
    slot_ = std::make_shared<GemmaModelSlot>(
        downloads_->modelURL(), model_, std::move(setup.loader),
        [downloads] {
            const auto strong = downloads.lock();
            return strong && strong->verified();
        },
        std::move(probe), [&clock] { return clock.now(); });
    provider_ = std::make_shared<GemmaNoteProvider>();
    provider_->isOffered = [offered = isOffered_] { return offered; };
    provider_->downloads = downloads_;
    provider_->slot = slot_;
    provider_->length = [defaults = defaults_] { return lengthFrom(defaults.get()); };
    provider_->footer = [] { return GemmaWords::footer(); };
    provider_->titleRequest = setup.titleRequest ? std::move(setup.titleRequest)
                                                 : [](const std::string&) { return std::optional<std::string>(); };
    provider_->sanitizeTitle = setup.sanitizeTitle ? std::move(setup.sanitizeTitle)
                                                   : [](const std::string& title) { return title; };
}

std::filesystem::path GemmaRuntime::standardFolder() {
    std::filesystem::path data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        data = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr) {
        data = std::filesystem::path(home) / ".local" / "share";
    }
    return data / "lumivane" / GemmaCatalog::folder;
}

GemmaNoteLength GemmaRuntime::lengthFrom(const UserDefaults* defaults) {
    const bool detailed = defaults != nullptr && defaults->boolean(detailedKey).value_or(false);
    return detailed ? GemmaNoteLength::detailed : GemmaNoteLength::shorter;
}

GemmaNoteLength GemmaRuntime::length() const { return lengthFrom(defaults_.get()); }

} // namespace lumivane

namespace lumivane {

std::unique_ptr<GemmaWarmFeed> GemmaRuntime::startWarmFeed(const MeetingMetadata& meeting,
                                                           std::function<bool()> batterySaver,
                                                           std::function<void(const GemmaWarmSession::Fed&)> observe,
                                                           std::int64_t cores) const {
    if (!isOffered_ || !downloads_->hasModelFile()) return nullptr;
    const auto length = this->length();
    const auto threads = std::clamp<std::int64_t>(cores / GemmaCatalog::warmThreadsDivisor, 1,
                                                  GemmaCatalog::warmThreadsMaximum);
    auto started = GemmaWarmSession::tryStart(slot_, length, model_, device_, threads);
    if (const auto* refusal = std::get_if<GemmaWarmSession::Refusal>(&started)) {
        std::string reason;
        switch (*refusal) {
        case GemmaWarmSession::Refusal::notOffered: reason = "notOffered"; break;
        case GemmaWarmSession::Refusal::notReady: reason = "notReady"; break;
        case GemmaWarmSession::Refusal::lowMemory: {
            const auto shortfall = slot_->memoryShortfallNow();
            reason = "lowMemory " + (shortfall ? shortfall->logFields() : std::string("unread"));
            break;
        }
        }
        slot_->noteWarmRefusal(reason, meeting.id);
        return nullptr;
    }
    slot_->clearWarmRefusal(meeting.id);
    GemmaWarmFeed::Settings settings;
    settings.meeting = meeting;
    settings.length = length;
    settings.batterySaver = batterySaver ? std::move(batterySaver) : std::function<bool()>(GemmaSystem::lowPowerMode);
    if (observe) settings.observe = std::move(observe);
    return std::make_unique<GemmaWarmFeed>(std::get<std::shared_ptr<GemmaWarmSession>>(started), slot_,
                                           std::move(settings));
}

} // namespace lumivane
