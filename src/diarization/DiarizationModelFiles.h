#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The model folder the offline diarizer needs: four compiled models and the PLDA parameters.
namespace DiarizationModelFiles {

inline constexpr std::string_view bundleFolderName = "DiarizationModels";
inline constexpr std::array<std::string_view, 5> requiredItems = {
    "Segmentation.mlmodelc", "FBank.mlmodelc", "Embedding.mlmodelc", "PldaRho.mlmodelc", "plda-parameters.json"};

// The model folder inside the installed resources (share/lumivane) when nothing is missing there.
std::optional<std::filesystem::path> bundled(const std::filesystem::path& resourceFolder);
// The required items that do not exist in the folder, in the order above.
std::vector<std::string> missingItems(const std::filesystem::path& folder);
// The PLDA psi vector of "plda-parameters.json"; throws OfflineSpeakerDiarizerError(pldaParametersUnreadable).
std::vector<double> pldaPsi(const std::filesystem::path& folder);

// Standard base64, skipping every character outside the alphabet; nothing when it cannot be valid.
std::optional<std::string> decodeBase64Leniently(std::string_view text);

} // namespace DiarizationModelFiles
} // namespace lumivane
