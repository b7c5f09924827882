#pragma once

#include "core/OnDeviceNotes/LanguageModel.h"

namespace lumivane {

// The computer's own on-device language model. Linux desktops have no system language model, so it
// reports itself unavailable, as a computer that cannot run one does; every call fails with
// `assetsUnavailable`. A model the user installs is handed in through LanguageModel::setSystemDefault.
class SystemLanguageModel final : public LanguageModel {
public:
    bool isAvailable() const override { return false; }
    int contextSize() const override { return 0; }
    GeneratedContent respond(const LanguageModelRequest& request, std::stop_token stop) override;
    GeneratedContent streamResponse(const LanguageModelRequest& request,
                                    const std::function<void(const GeneratedContent&)>& snapshot,
                                    std::stop_token stop) override;
};

} // namespace lumivane
