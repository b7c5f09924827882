#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumivane {

// The offline speaker-diarization engine the bridge drives: it loads the four compiled models of the
// model folder, is initialised with them and the PLDA psi vector, and finds who spoke when in a file.
// Only the offline diarizer talks to it.
namespace DiarizationPackage {

enum class ComputeUnits { all, cpuOnly };

// One loaded compiled model.
class Model {
public:
    virtual ~Model() = default;
};

struct ModelSet {
    std::shared_ptr<Model> segmentation;
    std::shared_ptr<Model> filterBank;
    std::shared_ptr<Model> embedding;
    std::shared_ptr<Model> pldaRho;
    std::vector<double> psi;
    double loadSeconds = 0;
};

// One span of one speaker as the engine reports it: seconds and an opaque label.
struct Segment {
    float startSeconds = 0;
    float endSeconds = 0;
    std::string speaker;
};

class Manager {
public:
    virtual ~Manager() = default;
    // Throws the engine's own error when it cannot process the file.
    virtual std::vector<Segment> process(const std::filesystem::path& audio) = 0;
};

class Engine {
public:
    virtual ~Engine() = default;
    // Turns off every download of models; applied once per process.
    virtual void setOfflineMode() = 0;
    virtual bool isOffline() const = 0;
    // Throws when the compiled model cannot be loaded.
    virtual std::shared_ptr<Model> loadModel(const std::filesystem::path& compiledModel, ComputeUnits units) = 0;
    // A manager with the engine's default offline configuration, initialised with the models.
    virtual std::unique_ptr<Manager> makeManager(ModelSet models) = 0;
};

// This computer has no runtime for the compiled models: every load fails with this error, so the
// fallback diarizer takes over.
class EngineUnavailable : public std::runtime_error {
public:
    EngineUnavailable() : std::runtime_error("The offline speaker-diarization engine is not available on this computer.") {}
};

// The engine the application uses.
std::shared_ptr<Engine> systemEngine();

} // namespace DiarizationPackage
} // namespace lumivane
