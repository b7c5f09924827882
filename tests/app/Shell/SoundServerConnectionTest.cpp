#include "app/main/SoundServerConnection.h"

#include "support/PulseServer.h"
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace lumivane::testing {
namespace {

bool offersMicrophone(AudioSystem& audio) {
    for (const auto& source : audio.sources())
        if (source.name == PulseServer::microphoneSource)
            return true;
    return false;
}

// The application starts before the sound server, and outlives one: each call finds the server that
// answers now.
TEST(SoundServerConnectionTest, ConnectsWhenAServerAnswersAndAgainAfterItWasReplaced) {
    TestEnvironment environment;
    ::setenv("PULSE_SERVER", ("unix:" + (environment.root() / "no-server").string()).c_str(), 1);
    SoundServerConnection connection;
    EXPECT_THROW(connection.sources(), AudioSystemError);

    {
        PulseServer first;
        EXPECT_TRUE(offersMicrophone(connection));
    }
    // The first server is gone: a call or two fail while the loss is noticed, then the server that
    // replaced it answers.
    PulseServer second;
    bool reached = false;
    for (int attempt = 0; attempt < 3 && !reached; ++attempt) {
        try {
            reached = offersMicrophone(connection);
        } catch (const AudioSystemError&) {
        }
    }
    EXPECT_TRUE(reached);
    ::unsetenv("PULSE_SERVER");
}

} // namespace
} // namespace lumivane::testing
