#include "platform/secrets/SystemSecretStore.h"
#include "core/base/Uuid.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lumivane {
namespace {

// Runs only where a session bus and a secret service answer (a desktop session, or CI with
// gnome-keyring under dbus-run-session); skips cleanly elsewhere.
TEST(SystemSecretStore, StoresReplacesAndRemovesAnItem) {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
    SystemSecretStore store;
    const std::string service = "org.lumivane.test." + Uuid::random().lowercased();
    try {
        store.store(service, "openai", "sk-one");
    } catch (const SecretStoreError& error) {
        GTEST_SKIP() << "no secret service: " << error.what();
    }
    EXPECT_EQ(store.load(service, "openai"), "sk-one");
    store.store(service, "openai", "sk-two");
    EXPECT_EQ(store.load(service, "openai"), "sk-two");
    EXPECT_EQ(store.load(service, "anthropic"), std::nullopt);
    store.remove(service, "openai");
    EXPECT_EQ(store.load(service, "openai"), std::nullopt);
    EXPECT_NO_THROW(store.remove(service, "openai"));
}

} // namespace
} // namespace lumivane
