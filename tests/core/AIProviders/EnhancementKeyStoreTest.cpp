#include "core/AIProviders/EnhancementKeyStore.h"
#include "platform/secrets/InMemorySecretStore.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(EnhancementKeyStore, SavesTrimmedKeysPerProvider) {
    InMemorySecretStore secrets;
    const EnhancementKeyStore keys(secrets, "org.example");
    EXPECT_EQ(keys.service(), "org.example.app.ai-enhancement");
    keys.save("  sk-first\n", "openai");
    keys.save("sk-second", "openai");
    keys.save("ant-key", "anthropic");
    EXPECT_EQ(secrets.count(), 2u);
    EXPECT_EQ(keys.load("openai"), "sk-second");
    EXPECT_EQ(secrets.load("org.example.app.ai-enhancement", "openai"), "sk-second");

    keys.deleteKey("openai");
    keys.deleteKey("openai");
    EXPECT_FALSE(keys.hasKey("openai"));
    EXPECT_TRUE(keys.hasKey("anthropic"));
}

TEST(EnhancementKeyStore, EmptyKeysAndRefusalsLeaveTheStoredKey) {
    InMemorySecretStore secrets;
    const EnhancementKeyStore keys(secrets);
    keys.save("kept", "xai");
    try {
        keys.save(" \t\n", "xai");
        ADD_FAILURE();
    } catch (const EnhancementKeyStoreError& error) {
        EXPECT_EQ(error.which(), EnhancementKeyStoreError::Case::emptyKey);
        EXPECT_STREQ(error.what(), "The API key is empty.");
    }
    secrets.failWith(-25293);
    try {
        keys.save("new", "xai");
        ADD_FAILURE();
    } catch (const EnhancementKeyStoreError& error) {
        EXPECT_EQ(error, EnhancementKeyStoreError::keychainFailure(-25293));
        EXPECT_STREQ(error.what(), "The key could not be stored in your keyring (error -25293).");
    }
    EXPECT_EQ(keys.load("xai"), std::nullopt);  // a store that cannot answer reads as no key
    EXPECT_NO_THROW(keys.deleteKey("xai"));
    secrets.failWith(std::nullopt);
    EXPECT_EQ(keys.load("xai"), "kept");
}

TEST(EnhancementKeyStore, EmptyOrIllFormedSecretsReadAsNoKey) {
    InMemorySecretStore secrets;
    const EnhancementKeyStore keys(secrets);
    secrets.putRaw(keys.service(), "google", "");
    secrets.putRaw(keys.service(), "custom", "\xff\xfe");
    EXPECT_FALSE(keys.hasKey("google"));
    EXPECT_FALSE(keys.hasKey("custom"));
}

} // namespace
} // namespace lumivane
