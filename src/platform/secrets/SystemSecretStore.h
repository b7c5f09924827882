#pragma once

#include "platform/secrets/SecretStore.h"

namespace lumivane {

// The desktop's Secret Service through libsecret: one item per (service, account) in the default
// collection, replaced in place when stored again. Never falls back to a file: without a running
// secret service every store fails.
class SystemSecretStore final : public SecretStore {
public:
    void store(std::string_view service, std::string_view account, std::string_view secret) override;
    std::optional<std::string> load(std::string_view service, std::string_view account) const override;
    void remove(std::string_view service, std::string_view account) override;
};

} // namespace lumivane
