#include "diarization/DiarizationPackage.h"

#include <atomic>

namespace lumivane::DiarizationPackage {

namespace {
// No compiled-model runtime exists on Linux; the bridge reports the engine unavailable and the
// voice-split diarizer serves.
class UnavailableEngine final : public Engine {
public:
    void setOfflineMode() override { offline_ = true; }
    bool isOffline() const override { return offline_; }
    std::shared_ptr<Model> loadModel(const std::filesystem::path&, ComputeUnits) override { throw EngineUnavailable(); }
    std::unique_ptr<Manager> makeManager(ModelSet) override { throw EngineUnavailable(); }

private:
    std::atomic<bool> offline_{false};
};
} // namespace

std::shared_ptr<Engine> systemEngine() {
    static const std::shared_ptr<Engine> engine = std::make_shared<UnavailableEngine>();
    return engine;
}

} // namespace lumivane::DiarizationPackage
