#include "diarization/DiarizationModelFiles.h"

#include "diarization/OfflineSpeakerDiarizerError.h"

#include "core/base/AtomicFile.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>

namespace lumivane::DiarizationModelFiles {

std::vector<std::string> missingItems(const std::filesystem::path& folder) {
    std::vector<std::string> missing;
    for (auto item : requiredItems) {
        std::error_code error;
        if (!std::filesystem::exists(folder / item, error)) missing.emplace_back(item);
    }
    return missing;
}

std::optional<std::filesystem::path> bundled(const std::filesystem::path& resourceFolder) {
    if (resourceFolder.empty()) return std::nullopt;
    const auto folder = resourceFolder / bundleFolderName;
    if (!missingItems(folder).empty()) return std::nullopt;
    return folder;
}

std::optional<std::string> decodeBase64Leniently(std::string_view text) {
    const auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    uint32_t buffer = 0;
    int bits = 0;
    std::size_t symbols = 0;
    for (char c : text) {
        if (c == '=') break;
        const int v = value(c);
        if (v < 0) continue;
        ++symbols;
        buffer = (buffer << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    if (symbols % 4 == 1) return std::nullopt; // a lone symbol cannot end valid base64
    return out;
}

std::vector<double> pldaPsi(const std::filesystem::path& folder) {
    try {
        const auto contents = readRegularFile(folder / "plda-parameters.json");
        if (!contents) throw OfflineSpeakerDiarizerError::pldaParametersUnreadable();
        const auto root = nlohmann::json::parse(*contents);
        const auto& tensors = root.at("tensors");
        const auto& psi = tensors.at("psi");
        if (!tensors.is_object() || !psi.is_object()) throw OfflineSpeakerDiarizerError::pldaParametersUnreadable();
        const auto& encoded = psi.at("data_base64");
        if (!encoded.is_string()) throw OfflineSpeakerDiarizerError::pldaParametersUnreadable();
        const auto decoded = decodeBase64Leniently(encoded.get<std::string>());
        if (!decoded) throw OfflineSpeakerDiarizerError::pldaParametersUnreadable();
        const auto& bytes = *decoded;
        if (bytes.size() < 4) throw OfflineSpeakerDiarizerError::pldaParametersUnreadable();
        std::vector<double> values;
        for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
            const uint32_t bits = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) |
                                  static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                                  static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 2])) << 16 |
                                  static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 3])) << 24;
            float value;
            std::memcpy(&value, &bits, sizeof value);
            values.push_back(static_cast<double>(value));
        }
        return values;
    } catch (const OfflineSpeakerDiarizerError&) {
        throw;
    } catch (...) {
        throw OfflineSpeakerDiarizerError::pldaParametersUnreadable();
    }
}

} // namespace lumivane::DiarizationModelFiles
